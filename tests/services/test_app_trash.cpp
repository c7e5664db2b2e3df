/*
 * Tests for AppTrashManager, which moves a file into a trash folder for each user, records it
 * newest first in an in-memory manifest mirrored to trash_manifest.json, and later restores it,
 * deletes it for good or empties the trash. Each test runs under a temporary home through
 * TrashTest, and failures are forced by putting a file or folder where the opposite is expected.
 * The failure tests take a snapshot of the whole home and compare it before and after, so that a
 * failed move, restore or delete must leave both disk and manifest as they were and print a
 * message with a fixed prefix. Later tests feed in damaged manifests to check loading, setting
 * aside and path checks.
 */
#include "services/app_trash_manager.h"
#include "support/stdout_capture.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <sys/stat.h>

using testutil::TempHome;
using testutil::read_file;
using testutil::write_file;

namespace {

// Every entry under a folder: files with their bytes, folders marked.
std::map<QString, QByteArray> snapshot(const QString &root)
{
    // Maps each path relative to root to the file's bytes, or to a marker for a folder, so two
    // snapshots compare equal only when names, kinds and contents all match.
    std::map<QString, QByteArray> out;
    // Hidden and System are included so dot-files and special files left behind by a failed step
    // still show up in the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        out[rel] = it.fileInfo().isDir() ? QByteArray("<folder>") : read_file(path);
    }
    return out;
}

// The manifest's ids in its in-memory order, which is newest first.
std::vector<QString> ids(const AppTrashManager &trash)
{
    std::vector<QString> out;
    for (const TrashRecord &r : trash.manifest)
        out.push_back(r.id);
    return out;
}

// A folder with one file in it, standing where a file is expected.
void put_folder_at(const QString &path)
{
    // The file is removed first so the folder can be created at the same path; the file inside
    // keeps a plain removal of the folder from succeeding.
    QFile::remove(path);
    write_file(path + "/keep", QByteArray("keep"));
}

// Each test gets a fresh home, a work folder for source files and the default trash folder for
// user "system" under that home.
class TrashTest : public ::testing::Test {
protected:
    TempHome home;
    QString work = home.path() + "/work";
    QString folder = home.path() + "/.velmoran_trash/system";

    // Writes a file under the work folder, creating any folders in rel, and returns its full path.
    QString make(const QString &rel, const QByteArray &data = "content")
    {
        const QString path = work + "/" + rel;
        write_file(path, data);
        return path;
    }
    // The manifest on disk can no longer be replaced.
    void block_manifest(const AppTrashManager &trash) { put_folder_at(trash.manifest_path()); }
};

}  // namespace

TEST(TrashSizeText, KilobytesBelowOneMebibyteElseMegabytes)
{
    // Below 1048576 bytes the size is shown in KB with one decimal, for example 1280 / 1024 = 1.25
    // shows as 1.2 KB, so even 1048575 stays in KB as 1024.0; from 1 MiB up it is MB with two
    // decimals, as 5505024 / 1048576 = 5.25.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0.0 KB"},          {1280, "1.2 KB"},          {1500, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.00 MB"},       {5505024, "5.25 MB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(file_size_text(bytes), text) << bytes;
}

TEST_F(TrashTest, MoveListsTheFileAndWritesTheManifestExactly)
{
    const QString path = make("Chi bộ 1/report.pdf", QByteArray(1500, 'x'));
    AppTrashManager trash("system");
    EXPECT_EQ(trash.trash_folder(), folder);
    ASSERT_TRUE(trash.move_to_trash(path, "Xóa từ bảng xem trước"));
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_EQ(trash.manifest.size(), 1u);
    const TrashRecord r = trash.manifest.front();
    // Ids look like date_time_microseconds, each part zero-padded.
    ASSERT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_\\d{6}$").match(r.id).hasMatch()) << r.id.toStdString();
    // deleted_at is taken from the same moment as the id: characters 9 to 14 give hh:mm:ss, then
    // characters 6-7, 4-5 and 0-3 give day/month/year.
    EXPECT_EQ(r.deleted_at, r.id.mid(9, 2) + ":" + r.id.mid(11, 2) + ":" + r.id.mid(13, 2) + " " + r.id.mid(6, 2) +
                                "/" + r.id.mid(4, 2) + "/" + r.id.left(4));
    EXPECT_EQ(r.filename, "report.pdf");
    EXPECT_EQ(r.orig_path, path);
    // The stored name is the id, an underscore, then the original name, which keeps names unique
    // even for the same file name.
    EXPECT_EQ(r.trash_path, folder + "/" + r.id + "_report.pdf");
    EXPECT_EQ(r.file_size, "1.5 KB");
    EXPECT_EQ(read_file(r.trash_path), QByteArray(1500, 'x'));

    // The manifest is a JSON array indented by two spaces, with keys in a fixed order and
    // non-ASCII text written as raw UTF-8, not escaped.
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"id\": \"" + r.id.toUtf8() + "\",\n"
                                "    \"filename\": \"report.pdf\",\n"
                                "    \"orig_path\": \"" + path.toUtf8() + "\",\n"
                                "    \"trash_path\": \"" + r.trash_path.toUtf8() + "\",\n"
                                "    \"deleted_at\": \"" + r.deleted_at.toUtf8() + "\",\n"
                                "    \"file_size\": \"1.5 KB\",\n"
                                "    \"reason\": \"Xóa từ bảng xem trước\"\n"
                                "  }\n"
                                "]";
    EXPECT_EQ(read_file(trash.manifest_path()), expected);
    EXPECT_EQ(testutil::list_dir(folder), (QStringList{r.id + "_report.pdf", "trash_manifest.json"}));

    ASSERT_TRUE(trash.move_to_trash(make("empty.txt", {})));
    // Without a reason argument a default reason is stored.
    EXPECT_EQ(trash.manifest.front().reason, "Xóa file");
    EXPECT_EQ(trash.manifest.front().file_size, "0.0 KB");
    EXPECT_EQ(trash.manifest.back().id, r.id) << "newest first";

    // The user name is matched case-insensitively, so "System" reads the same manifest as
    // "system".
    AppTrashManager reread("System");
    ASSERT_EQ(reread.manifest.size(), 2u);
    EXPECT_EQ(reread.manifest[1].orig_path, path);
    EXPECT_EQ(reread.manifest[1].reason, "Xóa từ bảng xem trước");
}

TEST_F(TrashTest, FilesNamedAlikeGetTheirOwnIdsAndTrashNames)
{
    AppTrashManager trash("system");
    // Twenty moves in quick succession of files with the same name must still get distinct ids and
    // trash paths.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(trash.move_to_trash(make(QString("m%1/a.pdf").arg(i), QByteArray::number(i))));
    std::set<QString> seen_ids, seen_paths;
    for (const TrashRecord &r : trash.manifest) {
        seen_ids.insert(r.id);
        seen_paths.insert(r.trash_path);
        EXPECT_TRUE(QFile::exists(r.trash_path));
    }
    EXPECT_EQ(seen_ids.size(), 20u);
    EXPECT_EQ(seen_paths.size(), 20u);
    // The newest record, whose file holds "19", is at the front.
    EXPECT_EQ(read_file(trash.manifest.front().trash_path), "19");
}

// The trash name adds an id and "_" to the file's name: a name that then passes
// the file system's limit keeps its id and extension and loses the end of its stem.
TEST_F(TrashTest, LongNamesAreCutToFitTheTrashFolder)
{
    const struct {
        const char *what;
        QString name;
        QString kept_end;
    } cases[] = {
        {"245 characters without blanks", QString(241, u'a') + ".pdf", ".pdf"},
        {"Vietnamese letters of three bytes", QString(80, u'ệ') + ".pdf", ".pdf"},
        {"a name that fits is kept whole", QString(200, u'b') + ".pdf", ".pdf"},
        {"an extension too long to keep", "a." + QString(250, u'c'), "c"},
    };
    // The id plus "_" adds 23 characters, so 245 ASCII characters give 268 bytes and must be cut,
    // 80 three-byte letters plus ".pdf" give 267, 204 give 227 and fit, and the 252-character name
    // with a 250-character extension must lose part of that extension.
    AppTrashManager trash("system");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = make(c.name, "long");
        ASSERT_TRUE(trash.move_to_trash(path));
        const TrashRecord &r = trash.manifest.front();
        EXPECT_EQ(r.filename, c.name) << "the manifest keeps the original name";
        EXPECT_EQ(r.orig_path, path);
        const QString stored = QFileInfo(r.trash_path).fileName();
        EXPECT_LE(QFile::encodeName(stored).size(), 255);
        EXPECT_TRUE(stored.startsWith(r.id + "_"));
        EXPECT_TRUE(stored.endsWith(c.kept_end));
        // Encoding and decoding again gives the same string only when no multi-byte character was
        // split by the cut.
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(stored)), stored) << "cut between characters";
        if (QFile::encodeName(r.id + "_" + c.name).size() <= 255) {
            EXPECT_EQ(stored, r.id + "_" + c.name);
        }
        EXPECT_EQ(read_file(r.trash_path), "long");

        // Restoring uses orig_path, so the cut name in the trash does not affect where the file
        // goes back.
        ASSERT_TRUE(trash.restore_file(r.id));
        EXPECT_EQ(read_file(path), "long") << "back under its own name";
    }
}

TEST_F(TrashTest, MoveOfNothingReturnsFalse)
{
    AppTrashManager trash("system");
    // A missing file and an empty path are both rejected before anything is written to the trash
    // folder.
    EXPECT_FALSE(trash.move_to_trash(work + "/missing.pdf"));
    EXPECT_FALSE(trash.move_to_trash(QString()));
    EXPECT_TRUE(trash.manifest.empty());
    EXPECT_TRUE(testutil::list_dir(folder).isEmpty());
}

TEST_F(TrashTest, FailedManifestWriteOnMoveLeavesEverythingAsBefore)
{
    const QString first = make("first.pdf");
    const QString path = make("Chi bộ/report.pdf", "precious");
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(first));
    // Turns the manifest path into a folder so that saving the manifest after the file has been
    // moved fails.
    block_manifest(trash);
    const auto disk_before = snapshot(home.path());
    const auto ids_before = ids(trash);

    StdoutCapture out;
    EXPECT_FALSE(trash.move_to_trash(path));
    const std::string printed = out.finish();
    // rfind at position 0 returning 0 means the output begins with this prefix.
    EXPECT_EQ(printed.rfind("Trash manifest save failed: ", 0), 0u) << printed;
    EXPECT_EQ(snapshot(home.path()), disk_before) << "file back in place, no temporary left";
    EXPECT_EQ(ids(trash), ids_before);
}

TEST_F(TrashTest, FailedMoveIsPrintedAndChangesNothing)
{
    const QString path = make("report.pdf", "precious");
    AppTrashManager trash("system");
    // A plain file where the trash folder should be makes the move itself fail.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    write_file(folder, QByteArray("not a folder"));
    const auto disk_before = snapshot(home.path());

    StdoutCapture out;
    EXPECT_FALSE(trash.move_to_trash(path));
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Lỗi chuyển file vào thùng rác: ", 0), 0u) << printed;
    EXPECT_EQ(snapshot(home.path()), disk_before);
    EXPECT_TRUE(trash.manifest.empty());
}

TEST_F(TrashTest, RestoreNeverReplacesAFileAtTheOriginalPlace)
{
    AppTrashManager trash("system");
    const std::vector<QString> expected_names = {"report.pdf", "report_restored.pdf", "report_restored_001.pdf",
                                                 "report_restored_002.pdf"};
    // Four files named report.pdf are trashed in turn, each holding its index, so the contents
    // show which one was restored under which name.
    for (size_t i = 0; i < expected_names.size(); ++i)
        ASSERT_TRUE(trash.move_to_trash(make("report.pdf", QByteArray::number(int(i)))));
    // Oldest first: each restored version takes the next free name.
    std::vector<QString> restore_order = ids(trash);
    // ids are newest first, so reversing them restores the oldest first.
    std::reverse(restore_order.begin(), restore_order.end());
    for (size_t i = 0; i < restore_order.size(); ++i) {
        ASSERT_TRUE(trash.restore_file(restore_order[i])) << i;
        // The first restore takes the free original name, and each later one takes the first free
        // name in the order _restored, _restored_001, _restored_002.
        EXPECT_EQ(read_file(work + "/" + expected_names[i]), QByteArray::number(int(i)));
    }
    EXPECT_TRUE(trash.manifest.empty());
    EXPECT_EQ(testutil::list_dir(folder), QStringList{"trash_manifest.json"});
    // An empty manifest is still written to disk, as "[]".
    EXPECT_EQ(read_file(trash.manifest_path()), "[]");

    ASSERT_TRUE(trash.move_to_trash(make("notes", "n1")));
    make("notes", "n2");
    ASSERT_TRUE(trash.restore_file(trash.manifest.front().id));
    // A name with no extension gets _restored appended to its end, and the file already at the
    // original path keeps its contents.
    EXPECT_EQ(read_file(work + "/notes_restored"), "n1");
    EXPECT_EQ(read_file(work + "/notes"), "n2");
}

TEST_F(TrashTest, RestoreRecreatesADeletedFolder)
{
    AppTrashManager trash("system");
    const QString path = make("Chi bộ 2/079123456789_Nguyễn Văn A/01 Lý lịch.pdf", "ll");
    ASSERT_TRUE(trash.move_to_trash(path));
    // Removing the whole parent folder checks that restore creates every missing folder on the
    // path.
    ASSERT_TRUE(QDir(work + "/Chi bộ 2").removeRecursively());
    ASSERT_TRUE(trash.restore_file(trash.manifest.front().id));
    EXPECT_EQ(read_file(path), "ll");
}

TEST_F(TrashTest, RecordWhoseFileWasRemovedByHand)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf")));
    EXPECT_FALSE(trash.restore_file("no such id"));
    EXPECT_FALSE(trash.delete_permanently("no such id"));

    const TrashRecord gone = trash.manifest.back();
    // A record whose trash file was removed by hand cannot be restored, but it is kept until it is
    // deleted.
    ASSERT_TRUE(QFile::remove(gone.trash_path));
    EXPECT_FALSE(trash.restore_file(gone.id));
    EXPECT_EQ(trash.manifest.size(), 2u) << "the record stays";
    // Deleting a record whose file is already gone counts as success and removes the record.
    EXPECT_TRUE(trash.delete_permanently(gone.id));
    ASSERT_EQ(trash.manifest.size(), 1u);

    QFile::remove(trash.manifest.front().trash_path);
    EXPECT_TRUE(trash.clear_all());
    EXPECT_TRUE(trash.manifest.empty());
}

TEST_F(TrashTest, RestoreIntoAFolderThatCannotBeMadeKeepsTheRecord)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("Chi bộ/a.pdf", "aa")));
    ASSERT_TRUE(QDir(work + "/Chi bộ").removeRecursively());
    // A plain file where the parent folder should be makes creating that folder fail, so the
    // restore must leave everything as it was.
    write_file(work + "/Chi bộ", QByteArray("a file where the folder was"));
    const auto disk_before = snapshot(home.path());

    StdoutCapture out;
    EXPECT_FALSE(trash.restore_file(trash.manifest.front().id));
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Trash restore failed: ", 0), 0u) << printed;
    EXPECT_EQ(snapshot(home.path()), disk_before);
    EXPECT_EQ(trash.manifest.size(), 1u);
}

TEST_F(TrashTest, FailedManifestWriteOnRestoreLeavesEverythingAsBefore)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf", "aa")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf", "bb")));
    ASSERT_TRUE(trash.move_to_trash(make("c.pdf", "cc")));
    block_manifest(trash);
    const auto disk_before = snapshot(home.path());
    const auto ids_before = ids(trash);

    StdoutCapture out;
    // Restores the middle record so the test can check the record returns to its old position, not
    // to the front or back.
    EXPECT_FALSE(trash.restore_file(ids_before[1]));
    const std::string printed = out.finish();
    EXPECT_NE(printed.find("Trash manifest save failed: "), std::string::npos) << printed;
    EXPECT_EQ(ids(trash), ids_before) << "the record is back at its position";
    EXPECT_EQ(snapshot(home.path()), disk_before) << "the file is back in the trash";
}

TEST_F(TrashTest, DeleteForGood)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf")));
    const TrashRecord b = trash.manifest.front();
    ASSERT_TRUE(trash.delete_permanently(b.id));
    EXPECT_FALSE(QFile::exists(b.trash_path));
    ASSERT_EQ(trash.manifest.size(), 1u);
    // A new manager reads the disk manifest, which shows the deletion was saved.
    EXPECT_EQ(AppTrashManager("system").manifest.size(), 1u);
}

TEST_F(TrashTest, FailedDeleteKeepsTheRecord)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    const TrashRecord a = trash.manifest.front();
    // A folder at the trash path cannot be removed as a file, so the permanent delete fails.
    put_folder_at(a.trash_path);
    const auto disk_before = snapshot(home.path());

    StdoutCapture out;
    EXPECT_FALSE(trash.delete_permanently(a.id));
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Trash delete failed: ", 0), 0u) << printed;
    EXPECT_EQ(snapshot(home.path()), disk_before);
    EXPECT_EQ(ids(trash), std::vector<QString>{a.id});
}

TEST_F(TrashTest, FailedManifestWriteOnDeleteKeepsTheRecordListed)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf")));
    const auto ids_before = ids(trash);
    const QString b_file = trash.manifest.front().trash_path;
    block_manifest(trash);

    StdoutCapture out;
    // ids_before[0] is b, the newest record; its file is deleted but the manifest cannot be saved.
    EXPECT_FALSE(trash.delete_permanently(ids_before[0]));
    out.finish();
    // The record stays listed in memory, matching the manifest still on disk, although its file is
    // gone.
    EXPECT_EQ(ids(trash), ids_before);
    EXPECT_FALSE(QFile::exists(b_file)) << "deleted for good as asked";
    EXPECT_FALSE(trash.restore_file(ids_before[0]));
    // manifest.back() is a, whose file was never touched.
    EXPECT_TRUE(QFile::exists(trash.manifest.back().trash_path));
}

TEST_F(TrashTest, EmptyingKeepsOnlyWhatCouldNotBeDeleted)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("locked.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("c.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("gone.pdf")));
    // Newest first, the order is gone, c, locked, a, so index 2 is locked.PDF and index 0 is
    // gone.pdf, whose file is then removed.
    const TrashRecord locked = trash.manifest[2];
    put_folder_at(locked.trash_path);
    QFile::remove(trash.manifest[0].trash_path);
    write_file(folder + "/put there by hand.txt", QByteArray("stray"));

    StdoutCapture out;
    EXPECT_FALSE(trash.clear_all());
    const std::string printed = out.finish();
    EXPECT_EQ(printed.rfind("Trash cleanup failed: ", 0), 0u) << printed;
    // Only the record whose file could not be removed stays; records with missing files are
    // dropped, and the stray file is not touched.
    EXPECT_EQ(ids(trash), std::vector<QString>{locked.id});
    EXPECT_EQ(AppTrashManager("system").manifest.size(), 1u);
    EXPECT_EQ(testutil::list_dir(folder),
              (QStringList{QFileInfo(locked.trash_path).fileName(), "put there by hand.txt", "trash_manifest.json"}));

    ASSERT_TRUE(QDir(locked.trash_path).removeRecursively());
    // Once the blocking folder is gone, a second pass succeeds and leaves the file placed by hand.
    EXPECT_TRUE(trash.clear_all());
    EXPECT_TRUE(trash.manifest.empty());
    EXPECT_EQ(read_file(trash.manifest_path()), "[]");
    EXPECT_EQ(read_file(folder + "/put there by hand.txt"), "stray");
}

TEST_F(TrashTest, FailedManifestWriteOnEmptyingKeepsTheListAsOnDisk)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf")));
    const auto ids_before = ids(trash);
    block_manifest(trash);

    StdoutCapture out;
    EXPECT_FALSE(trash.clear_all());
    out.finish();
    // The save failed, so the list in memory stays as it is on disk.
    EXPECT_EQ(ids(trash), ids_before);
}

TEST_F(TrashTest, UnreadableManifestIsKeptAsideAtTheNextWrite)
{
    // A truncated array, an object, an array of non-records and an empty file are each loaded as
    // an empty manifest.
    const std::vector<QByteArray> contents = {"[{\"id\": ", "{}", "[\"a\"]", ""};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        ASSERT_TRUE(QDir(folder).removeRecursively());
        write_file(folder + "/trash_manifest.json", content);
        AppTrashManager trash("system");
        EXPECT_TRUE(trash.manifest.empty());
        // Loading leaves the unreadable file as it is; it is only moved aside by the next write.
        EXPECT_EQ(read_file(trash.manifest_path()), content);

        ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
        QStringList aside;
        for (const QString &name : testutil::list_dir(folder))
            if (name.startsWith("trash_manifest.json.unreadable_"))
                aside << name;
        ASSERT_EQ(aside.size(), 1);
        // The set-aside copy holds the original bytes, so nothing in it is lost.
        EXPECT_EQ(read_file(folder + "/" + aside[0]), content);
        EXPECT_EQ(AppTrashManager("system").manifest.size(), 1u);
    }
}

TEST_F(TrashTest, ManifestThatIsAFifoIsNeverOpened)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString manifest = folder + "/trash_manifest.json";
    // A FIFO at the manifest path would block any reader that opened it, so loading must skip it
    // instead of hanging.
    ASSERT_EQ(::mkfifo(QFile::encodeName(manifest).constData(), 0600), 0);
    AppTrashManager trash("system");
    EXPECT_TRUE(trash.manifest.empty());
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    // The next save puts a regular file in its place.
    EXPECT_TRUE(QFileInfo(manifest).isFile());
    EXPECT_EQ(AppTrashManager("system").manifest.size(), 1u);
}

TEST_F(TrashTest, TrashPathOutsideTheTrashFolderIsNeverTouched)
{
    const QString outside = make("keep me.pdf", "precious");
    jsonio::Json rec = jsonio::Json::object();
    // Builds by hand a record whose trash_path points at a file outside the trash folder.
    rec["id"] = "20240101_000000_000001";
    rec["filename"] = "keep me.pdf";
    rec["orig_path"] = (work + "/restored here.pdf").toStdString();
    rec["trash_path"] = outside.toStdString();
    rec["deleted_at"] = "00:00:00 01/01/2024";
    rec["file_size"] = "0.0 KB";
    rec["reason"] = "Xóa file";
    write_file(folder + "/trash_manifest.json", jsonio::dump_pretty(jsonio::Json::array({rec})));

    AppTrashManager trash("system");
    ASSERT_EQ(trash.manifest.size(), 1u);
    // trash_file keeps only the file name of the stored path and places it inside the trash
    // folder.
    EXPECT_EQ(trash.trash_file(trash.manifest.front()), folder + "/keep me.pdf");
    EXPECT_FALSE(trash.restore_file("20240101_000000_000001"));
    // clear_all succeeds because no file is at the mapped path, and the file outside stays as it
    // was.
    EXPECT_TRUE(trash.clear_all());
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_FALSE(QFile::exists(work + "/restored here.pdf"));
}

TEST_F(TrashTest, RecordWithANulInItsOriginalNameIsNotRestored)
{
    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf", "aa")));
    ASSERT_TRUE(trash.move_to_trash(make("b.pdf", "bb")));
    ASSERT_TRUE(trash.move_to_trash(make("c.pdf", "cc")));
    // A damaged manifest: names no file can have (the platform's paths end at NUL).
    trash.manifest[0].orig_path = work + QStringLiteral("/b.pdf") + QChar(0) + QStringLiteral("x");
    trash.manifest[1].orig_path = work + QLatin1Char('/') + QChar(0);
    trash.manifest[2].orig_path = work + QLatin1Char('/') + QChar(0) + QStringLiteral("x/c.pdf");
    const auto ids_before = ids(trash);
    const auto disk_before = snapshot(home.path());

    for (const QString &id : ids_before) {
        StdoutCapture out;
        EXPECT_FALSE(trash.restore_file(id));
        const std::string printed = out.finish();
        EXPECT_EQ(printed.rfind("Trash restore failed: ", 0), 0u) << printed;
    }
    EXPECT_EQ(ids(trash), ids_before);
    // Every restore fails with the usual message, and disk and manifest stay exactly as they were.
    EXPECT_EQ(snapshot(home.path()), disk_before);
}

TEST_F(TrashTest, GivenTrashFolderIsUsed)
{
    const QString custom = home.path() + "/elsewhere/bin";
    // An empty user name gives the key "guest", and the second argument replaces the default trash
    // folder.
    AppTrashManager trash("", custom);
    EXPECT_EQ(trash.user_key(), "guest");
    ASSERT_TRUE(trash.move_to_trash(make("a.pdf")));
    EXPECT_TRUE(QFile::exists(custom + "/trash_manifest.json"));
    EXPECT_TRUE(trash.manifest.front().trash_path.startsWith(custom + "/"));
    // The default trash folder under home is never created when another folder is given.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/.velmoran_trash"));
}

TEST_F(TrashTest, MovesAcrossVolumesCopyThenRemove)
{
    // /dev/shm is usually a separate in-memory file system; the test skips itself when its device
    // number matches that of home, as a rename would then work.
    QTemporaryDir other("/dev/shm/velmoran_trash_test_XXXXXX");
    struct stat a, b;
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(home.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second volume";
    const QString path = other.path() + "/Chi bộ/scan.pdf";
    write_file(path, QByteArray(70000, 's'));
    // Mode 0640 is set so the test can check that the copy made across volumes keeps the file's
    // permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    AppTrashManager trash("system");
    ASSERT_TRUE(trash.move_to_trash(path));
    EXPECT_FALSE(QFile::exists(path));
    const TrashRecord r = trash.manifest.front();
    EXPECT_EQ(read_file(r.trash_path), QByteArray(70000, 's'));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(r.trash_path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testutil::list_dir(folder), (QStringList{QFileInfo(r.trash_path).fileName(), "trash_manifest.json"}));

    ASSERT_TRUE(trash.restore_file(r.id));
    EXPECT_EQ(read_file(path), QByteArray(70000, 's'));
    // The restore also crosses volumes; only the restored file may be left in the source folder.
    EXPECT_EQ(testutil::list_dir(other.path() + "/Chi bộ"), QStringList{"scan.pdf"}) << "no temporary left";
    EXPECT_EQ(testutil::list_dir(folder), QStringList{"trash_manifest.json"});
}
