/*
 * Gives tests file, folder and process tools. Files are read and written through Qt, or through
 * std::filesystem on native paths for names that are not UTF-8. Folder listings are sorted so
 * comparisons are stable. A built program can be run under a chosen HOME. TempHome points HOME and
 * QSettings at a temporary folder for one test's lifetime.
 */
#include "support/helpers.h"

#include "base/native_names.h"
#include "base/temp_names.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

QByteArray read_file(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void write_file(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE may only return from a void function: on failure it fails the current test and
    // leaves write_file before anything is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

void touch(const QString &path) { write_file(path, QByteArray()); }

qint64 ended_pid()
{
    // The child exits at once and waitpid reaps it, so the returned id is of a process that has
    // ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QString temp_name_of(qint64 pid, const QString &ext)
{
    // ".velmoran_tmp_<this machine>_", then the process and 32 hex digits.
    const QString prefix = tempnames::make({}).left(QStringLiteral(".velmoran_tmp_").size() + 9);
    // Only the leading part of a freshly made name is kept, so the machine part matches this
    // process's names; the pid, fixed digits and extension follow it.
    return prefix + QString::number(pid) + QStringLiteral("_0123456789abcdef0123456789abcdef") + ext;
}

QStringList list_dir(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

RunResult run(const QString &program, const QStringList &args, const QString &home, const QByteArray &input,
              const QStringList &extra_env)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits the test's environment with APPDATA removed and HOME replaced by home.
    env.remove(QStringLiteral("APPDATA"));
    env.insert(QStringLiteral("HOME"), home);
    for (const QString &kv : extra_env) {
        // An entry without '=' gives eq = -1: left(-1) and mid(0) both return the whole entry,
        // which becomes both name and value.
        const qsizetype eq = kv.indexOf('=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    RunResult result;
    // A program that fails to start within 10 s leaves exit_code at -1 and both outputs empty.
    if (!proc.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        proc.write(input);
    // The write channel is closed even with no input, so the child reads end of file on stdin
    // instead of waiting.
    proc.closeWriteChannel();
    proc.waitForFinished(120000);
    // Only a normal exit reports its code; a crash reports -1, the same as a failed start.
    result.exit_code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    result.out = proc.readAllStandardOutput();
    result.err = proc.readAllStandardError();
    return result;
}

QString velmoran_bin() { return qEnvironmentVariable("VELMORAN_BIN"); }
QString bench_bin() { return qEnvironmentVariable("VELMORAN_BENCH_BIN"); }

void write_native_file(const QString &path, const std::string &data)
{
    const std::filesystem::path file(native::path(path));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << data;
    ASSERT_TRUE(out.good()) << file;
}

QList<QByteArray> native_names_in(const QString &folder)
{
    QList<QByteArray> names;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception.
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(native::path(folder)), ec))
        names << QByteArray::fromStdString(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RemoveTreeOnExit::~RemoveTreeOnExit()
{
    std::error_code ec;
    // Errors go into ec so the destructor never throws. encodeName gives the bytes the file system
    // uses for root_.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(root_).toStdString()), ec);
}

TempHome::TempHome() : old_home_(qgetenv("HOME"))
{
    // HOME points at the temporary folder and APPDATA and XDG_CONFIG_HOME are cleared. Both
    // QSettings formats in user scope are pointed at its .config folder.
    qputenv("HOME", dir_.path().toUtf8());
    qunsetenv("APPDATA");
    qunsetenv("XDG_CONFIG_HOME");
    const QString config = dir_.path() + QStringLiteral("/.config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

TempHome::~TempHome()
{
    // Only HOME is restored; the cleared variables and the QSettings paths stay as the constructor
    // left them.
    qputenv("HOME", old_home_);
}

std::map<QString, QByteArray> snapshot_tree(const QString &root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root, so snapshots of two trees compare with map equality; an
        // unreadable file maps to empty bytes.
        files[QDir(root).relativeFilePath(path)] = read_file(path);
    }
    return files;
}

}  // namespace testutil
