// Undo backups: a copy cut off never stands under a backup name; the backups
// of a process that is gone are listed with the file each belongs to and put
// back byte for byte; those of a running process are not listed.

#include "base/temp_names.h"
#include "pdf/sizing/size_backups.h"
#include "support/backup_fixtures.h"
#include "support/helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using backup_fixture::as_made_by;
using backup_fixture::ended_pid;
using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

namespace {

QByteArray bytes_of(int size, char seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i * 7 + i / 251);
    return data;
}

// The names of folder that have the backup form (the backups and their records).
QStringList backup_names(const QString &folder)
{
    QStringList names = list_dir(folder);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return !tempnames::is_kept(n); }),
                names.end());
    return names;
}

}  // namespace

// A child process copies a 1 MB source while every write past 64 KB either
// kills it (SIGXFSZ, as a crash mid-copy would) or fails (the copy fails
// halfway). Neither leaves anything under a backup name; the killed copy is a
// temporary of a process that is gone, which the next backup removes.
TEST(UndoBackups, ACopyCutOffLeavesNoFileUnderABackupName)
{
    const struct {
        const char *name;
        bool killed;
    } cases[] = {{"killed mid-copy", true}, {"copy fails halfway", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath("big 2.pdf");
        const QByteArray original = bytes_of(1 << 20, 3);
        write_file(source, original);
        const QString folder = dir.filePath("Velmoran_Backups");

        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            std::signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
            const rlimit limit{64 << 10, 64 << 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const BackupResult made = make_undo_backup(source, folder);
            ::_exit(made.result ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            ASSERT_EQ(list_dir(folder).size(), 1);   // the part copied
            EXPECT_TRUE(tempnames::is_stale(list_dir(folder).front()));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);
            EXPECT_TRUE(list_dir(folder).isEmpty());
        }
        EXPECT_TRUE(backup_names(folder).isEmpty());
        EXPECT_TRUE(find_stranded_backups(folder).empty());
        EXPECT_EQ(read_file(source), original);

        const BackupResult next = make_undo_backup(source, folder);
        ASSERT_TRUE(next.result) << next.result.error.toStdString();
        EXPECT_EQ(read_file(next.path), original);
        EXPECT_EQ(list_dir(folder).size(), 2);   // the backup and its record only
        remove_backup(next.path);
        EXPECT_TRUE(list_dir(folder).isEmpty());
    }
}

TEST(UndoBackups, ThoseOfAGoneProcessAreListedWithTheirSourceAndPutBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Velmoran_Backups");
    const QString members = dir.filePath("Chi bo 1/079080012345_Nguyen Van A");
    QDir().mkpath(members);
    // A name near the file system's 255 bytes: the backup's and its record's names stay within them.
    QString long_name = QString("02.Ly_lich_đảng_viên_");
    while (long_name.toUtf8().size() < 240)
        long_name += QString("bản_sao_");
    long_name += ".pdf";
    ASSERT_LE(long_name.toUtf8().size(), 255);
    const QStringList names = {"01.Ly_lich.pdf", "03.Phieu_dang_vien.pdf", long_name, "05.QD.pdf"};
    std::map<QString, QByteArray> originals;
    std::map<QString, QString> backup_of;
    for (int i = 0; i < names.size(); ++i) {
        const QString source = members + "/" + names[i];
        originals[source] = bytes_of(40000 + i * 1000, static_cast<char>(i));
        write_file(source, originals[source]);
        const BackupResult made = make_undo_backup(source, folder);
        ASSERT_TRUE(made.result) << made.result.error.toStdString();
        backup_of[source] = made.path;
        // The compressed result takes the source's place.
        write_file(source, QByteArray("compressed"));
    }
    for (const QString &name : list_dir(folder))
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();

    // Held by this process, which runs: none is stranded.
    EXPECT_TRUE(find_stranded_backups(folder).empty());

    const QString a = members + "/" + names[0], b = members + "/" + names[1], c = members + "/" + names[2],
                  running = members + "/" + names[3];
    as_made_by(backup_of[a], ended_pid());
    as_made_by(backup_of[b], ended_pid());
    as_made_by(backup_of[running], ::getppid());
    // A backup this process no longer holds (its window forgot it) is stranded too.
    let_backup_go(backup_of[c]);

    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    std::vector<StrandedBackup> stranded = find_stranded_backups(folder);
    ASSERT_EQ(stranded.size(), 3u);
    QStringList listed;
    for (const StrandedBackup &s : stranded) {
        listed << s.original;
        EXPECT_EQ(read_file(s.backup), originals[s.original]);
        EXPECT_EQ(s.size_bytes, originals[s.original].size());
        EXPECT_NEAR(s.saved_at, now, 120);
    }
    QStringList expected{a, b, c};   // by original; the running process's is not listed
    expected.sort();
    EXPECT_EQ(listed, expected);

    for (const StrandedBackup &s : stranded) {
        const fsafe::Result r = restore_stranded_backup(s);
        ASSERT_TRUE(r) << r.error.toStdString();
        EXPECT_EQ(read_file(s.original), originals[s.original]);
        EXPECT_FALSE(QFileInfo::exists(s.backup));
    }
    EXPECT_TRUE(find_stranded_backups(folder).empty());
    EXPECT_EQ(read_file(running), QByteArray("compressed"));
    EXPECT_EQ(backup_names(folder).size(), 2);   // the running process's backup and record
}

// What a process that is gone left besides whole backups: a record whose
// backup was never finished goes; a backup whose record is lost is listed
// without a source and refused a restore, to be deleted.
TEST(UndoBackups, LeftoversBesideStrandedBackups)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Velmoran_Backups");
    const QString source = dir.filePath("a.pdf");
    write_file(source, QByteArray("original"));

    const QString unfinished = as_made_by(make_undo_backup(source, folder).path, ended_pid());
    ASSERT_TRUE(QFile::remove(unfinished));
    const QString no_record = as_made_by(make_undo_backup(source, folder).path, ended_pid());
    ASSERT_TRUE(QFile::remove(no_record.chopped(4) + ".json"));

    const std::vector<StrandedBackup> stranded = find_stranded_backups(folder);
    ASSERT_EQ(stranded.size(), 1u);
    EXPECT_EQ(stranded[0].backup, no_record);
    EXPECT_TRUE(stranded[0].original.isEmpty());
    EXPECT_FALSE(restore_stranded_backup(stranded[0]));
    EXPECT_EQ(list_dir(folder), QStringList{QFileInfo(no_record).fileName()});
    remove_backup(no_record);
    EXPECT_TRUE(list_dir(folder).isEmpty());
    EXPECT_EQ(read_file(source), QByteArray("original"));
}

// A folder that is a link is not read, whatever it points to.
TEST(UndoBackups, ALinkedFolderIsNotRead)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real");
    const QString source = dir.filePath("a.pdf");
    write_file(source, QByteArray("original"));
    as_made_by(make_undo_backup(source, real).path, ended_pid());
    ASSERT_EQ(find_stranded_backups(real).size(), 1u);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link")));
    EXPECT_TRUE(find_stranded_backups(dir.filePath("link")).empty());
    EXPECT_TRUE(find_stranded_backups(dir.filePath("missing")).empty());
}
