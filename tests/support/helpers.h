#pragma once
// Small helpers shared by the tests: temporary folders, files, running the programs.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <utility>

namespace testutil {

QByteArray read_file(const QString &path);
// Every file under root (relative path) with its bytes.
std::map<QString, QByteArray> snapshot_tree(const QString &root);
void write_file(const QString &path, const QByteArray &data);
inline void write_file(const QString &path, const std::string &data)
{
    write_file(path, QByteArray::fromStdString(data));
}
// Creates an empty file (and its folders).
void touch(const QString &path);
// Writes a file (and its folders) whose path may hold names that are not
// UTF-8 (base/native_names.h), which QFile cannot open.
void write_native_file(const QString &path, const std::string &data);
// Names in a folder as the file system spells them, sorted (no "." or "..").
QList<QByteArray> native_names_in(const QString &folder);
// Sorted names in a folder (dot files included).
QStringList list_dir(const QString &path);

// The id of a process that has ended.
qint64 ended_pid();
// A temporary's name of the one form (base/temp_names.h), as process pid of
// this machine would have made it.
QString temp_name_of(qint64 pid, const QString &ext = QStringLiteral(".pdf"));

struct RunResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with HOME (and nothing like APPDATA) set to home, feeding input.
RunResult run(const QString &program, const QStringList &args, const QString &home,
              const QByteArray &input = {}, const QStringList &extra_env = {});
// Paths of the built programs (from the test environment).
QString velmoran_bin();
QString bench_bin();

// Removes root with everything under it when it goes out of scope, also
// names that are not UTF-8 (which QDir cannot list). Declare it after the
// QTemporaryDir whose folder it removes.
class RemoveTreeOnExit {
public:
    explicit RemoveTreeOnExit(QString root) : root_(std::move(root)) {}
    ~RemoveTreeOnExit();
    RemoveTreeOnExit(const RemoveTreeOnExit &) = delete;
    RemoveTreeOnExit &operator=(const RemoveTreeOnExit &) = delete;

private:
    QString root_;
};

// A fresh HOME for one test: QDir::homePath(), QSettings and the stores follow it.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_home_;
};

}  // namespace testutil

// Readable failure messages for Qt strings.
#include <ostream>
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(" | ").toStdString() << ']'; }
