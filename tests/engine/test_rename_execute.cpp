// Rename batches on real folders: taken names, swap names, cancel, journal, undo.

#include "base/file_safety.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "engine/temp_name_detection.h"
#include "support/helpers.h"
#include "support/permissions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testutil::list_dir;
using testutil::read_file;
using testutil::snapshot_tree;
using testutil::write_file;

namespace {

// Helpers for readable failure output; joined puts log lines on one row, split by |.
std::string s(const QString &q) { return q.toStdString(); }
std::string joined(const QStringList &l) { return s(l.join('|')); }
// The error text for EEXIST, which every taken-name failure must end with.
QString fsafe_exists_text() { return fsafe::error_text(EEXIST); }

// Each test gets its own HOME, so the journal lands in a known place.
class RenameTest : public ::testing::Test {
protected:
    // Saves the real HOME before pointing it at this test's own folder; TearDown puts it back.
    void SetUp() override
    {
        old_home_ = qEnvironmentVariable("HOME");
        qputenv("HOME", home_.path().toUtf8());
    }
    void TearDown() override { qputenv("HOME", old_home_.toUtf8()); }

    // Where a running batch keeps its journal. The tests check that it is gone once a batch or an
    // undo ends.
    QString journal() const { return home_.filePath(".velmoran_activity/pending_rename_journal.json"); }
    // Files named after their content, so any loss or swap shows.
    QString folder_with(const QStringList &names, const QString &sub = "d")
    {
        const QString folder = root_.filePath(sub);
        for (const QString &n : names)
            write_file(QDir(folder).filePath(n), n.toUtf8());
        return folder;
    }
    // Scans only the folder's .pdf files, with its subfolders when recursive is set.
    std::vector<PreviewItem> scan(const QString &folder, bool recursive = false)
    {
        return engine_.scan_directory(folder, {".pdf"}, false, recursive);
    }
    void expect_content(const QString &folder, const QString &name, const QString &original)
    {
        EXPECT_EQ(read_file(QDir(folder).filePath(name)), original.toUtf8()) << s(name);
    }

    // Two temporary folders: one serves as HOME, the other holds the test folders.
    QTemporaryDir home_, root_;
    QString old_home_;
    // An engine on the built-in rules, shared by every call in a test.
    RenamerEngine engine_{RulesetManager::get_builtin_rules()};
};

TEST_F(RenameTest, TakenNameFailsThatFileAndKeepsBoth)
{
    // Under the built-in rules, 07.pdf and 07a.pdf both propose the same name, so only the first
    // can take it.
    const QString d = folder_with({"07.pdf", "07a.pdf"});
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.success, 1);
    EXPECT_EQ(out.errors, 1);
    ASSERT_EQ(out.log.size(), 2);
    EXPECT_EQ(s(out.log[0]), "THÀNH CÔNG: [d] '07.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf'");
    EXPECT_EQ(s(out.log[1]), "LỖI: Không thể đổi tên '07a.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf': " +
                                 s(fsafe_exists_text()));
    // The file left under its old name is told by its own line.
    EXPECT_EQ(out.not_renamed, (QHash<QString, QString>{{QDir(d).filePath("07a.pdf"), out.log[1]}}));
    // The contents show that neither file overwrote the other.
    expect_content(d, "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "07.pdf");
    expect_content(d, "07a.pdf", "07a.pdf");
}

TEST_F(RenameTest, SwapNamesResolveReusedNamesAndUndoGivesEveryOldNameBack)
{
    // The built-in name for code 02 is numbered. The two new files take .1 and .2, and the file
    // already holding .1 moves on to .3, so .1 is reused inside the batch.
    const QString d = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"});
    const auto before = snapshot_tree(d);
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.success, 3);
    EXPECT_EQ(out.errors, 0);
    expect_content(d, "02.Ly_lich_dang_vien.1.pdf", "02 a.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.2.pdf", "02 b.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.3.pdf", "02.Ly_lich_dang_vien.1.pdf");
    EXPECT_EQ(list_dir(d).size(), 3);

    // The old name .1 is held by a file of the batch: the undo goes the swap way too.
    const RenameOutcome undo = engine_.undo_last_rename();
    EXPECT_EQ(undo.success, 3);
    EXPECT_EQ(undo.errors, 0);
    // Undo gives one line per file, in reverse batch order.
    EXPECT_EQ(joined(undo.log), "HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.3.pdf' -> '02.Ly_lich_dang_vien.1.pdf'|"
                                "HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.2.pdf' -> '02 b.pdf'|"
                                "HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.1.pdf' -> '02 a.pdf'");
    // The folder must match its state before the batch in both names and contents, and the journal
    // must be gone.
    EXPECT_EQ(snapshot_tree(d), before);
    EXPECT_FALSE(QFile::exists(journal()));

    // A second undo finds no history.
    EXPECT_EQ(joined(engine_.undo_last_rename().log), "Không có lịch sử để hoàn tác.");
}

// Folder shapes of chains and cycles of names, renamed and undone; files that
// appear after the batch (another program's, a leftover swap name) are never
// replaced: the file whose old name one of them holds keeps its new name, and
// so does a file whose old name that new name is.
TEST_F(RenameTest, UndoRestoresChainsAndCyclesAndNeverReplacesAFile)
{
    // Swap names carry the process id, so the rows that plant leftovers use it.
    const QString pid = QString::number(::getpid());
    // Each row has a shape label, the files made first, the renames, the files that appear later
    // and the expected undo success count. An empty after map means the folder must equal its
    // first state plus the files that appeared.
    const struct Row {
        const char *shape;
        QStringList files;
        std::vector<std::pair<QString, QString>> renames;   // old name -> new name, in the batch's order
        QStringList appear;                                 // files made after the batch
        int restored;
        QStringList failed;   // new names whose undo fails
        std::map<QString, QString> after;   // name after the undo -> the file it is (its first name)
    } rows[] = {
        {"chain", {"a.pdf", "b.pdf", "c.pdf"}, {{"a.pdf", "b.pdf"}, {"b.pdf", "c.pdf"}, {"c.pdf", "d.pdf"}}, {}, 3, {}, {}},
        {"cycle of two", {"a.pdf", "b.pdf"}, {{"a.pdf", "b.pdf"}, {"b.pdf", "a.pdf"}}, {}, 2, {}, {}},
        {"cycle of three", {"a.pdf", "b.pdf", "c.pdf"}, {{"a.pdf", "b.pdf"}, {"b.pdf", "c.pdf"}, {"c.pdf", "a.pdf"}},
         {}, 3, {}, {}},
        {"cycle beside a plain move", {"a.pdf", "b.pdf", "x.pdf"},
         {{"x.pdf", "y.pdf"}, {"a.pdf", "b.pdf"}, {"b.pdf", "a.pdf"}}, {}, 3, {}, {}},
        {"direct", {"a.pdf", "b.pdf"}, {{"a.pdf", "c.pdf"}, {"b.pdf", "d.pdf"}}, {}, 2, {}, {}},
        {"leftover swap name", {"a.pdf", "b.pdf"}, {{"a.pdf", "b.pdf"}, {"b.pdf", "a.pdf"}},
         {"__velmoran_swp_0_" + pid + ".pdf", "__velmoran_swp_1_" + pid + ".pdf"}, 2, {}, {}},
        {"another file takes the chain's first old name", {"a.pdf", "b.pdf", "c.pdf"},
         {{"a.pdf", "b.pdf"}, {"b.pdf", "c.pdf"}, {"c.pdf", "d.pdf"}}, {"a.pdf"}, 0, {"b.pdf", "c.pdf", "d.pdf"},
         {{"a.pdf", "other"}, {"b.pdf", "a.pdf"}, {"c.pdf", "b.pdf"}, {"d.pdf", "c.pdf"}}},
        {"another file takes an old name in a cycle", {"a.pdf", "b.pdf", "x.pdf"},
         {{"a.pdf", "b.pdf"}, {"b.pdf", "a.pdf"}, {"x.pdf", "y.pdf"}}, {"x.pdf"}, 2, {"y.pdf"},
         {{"a.pdf", "a.pdf"}, {"b.pdf", "b.pdf"}, {"x.pdf", "other"}, {"y.pdf", "x.pdf"}}},
        {"the swap folder's old name 02 b.pdf taken", {"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"},
         {{"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"}, {"02 b.pdf", "02.Ly_lich_dang_vien.2.pdf"},
          {"02.Ly_lich_dang_vien.1.pdf", "02.Ly_lich_dang_vien.3.pdf"}},
         {"02 b.pdf"}, 2, {"02.Ly_lich_dang_vien.2.pdf"},
         {{"02 a.pdf", "02 a.pdf"}, {"02 b.pdf", "other"}, {"02.Ly_lich_dang_vien.1.pdf", "02.Ly_lich_dang_vien.1.pdf"},
          {"02.Ly_lich_dang_vien.2.pdf", "02 b.pdf"}}},
    };
    // In "another file takes the chain's first old name", the new a.pdf blocks b.pdf's way back.
    // That keeps b.pdf held, so c.pdf cannot return to it, and so on down the chain: all three
    // undos fail and restored is 0.
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shape);
        // Each row gets its own folder (s1, s2, and so on), so the rows do not meet.
        const QString d = folder_with(row.files, QStringLiteral("s%1").arg(++n));
        const auto before = snapshot_tree(d);
        std::vector<PreviewItem> items;
        // Items are built by hand from the row's renames, in the row's order, so the rules play no
        // part.
        for (const auto &[from, to] : row.renames) {
            PreviewItem it;
            it.original_name = from;
            it.original_path = QDir(d).filePath(from);
            it.new_name = to;
            it.new_path = QDir(d).filePath(to);
            it.ext = ".pdf";
            it.status = PreviewStatus::READY;
            items.push_back(it);
        }
        // The batch must succeed in every row; only the undo is meant to fail.
        const RenameOutcome out = engine_.execute_rename(items);
        ASSERT_EQ(out.errors, 0) << s(out.log.join('\n'));
        for (const auto &[from, to] : row.renames)
            expect_content(d, to, from);
        // Files that appear after the batch get "leftover" under a swap name and "other" under any
        // other name, so the checks can tell them from batch files.
        for (const QString &name : row.appear)
            write_file(QDir(d).filePath(name), QByteArray(is_swap_name(name) ? "leftover" : "other"));

        const RenameOutcome undo = engine_.undo_last_rename();
        EXPECT_EQ(undo.success, row.restored) << s(undo.log.join('\n'));
        // Failed names are taken from each undo error line, as the text between its first two
        // single quotes, and sorted to compare with the row.
        QStringList failed;
        for (const QString &line : undo.log)
            if (line.startsWith("LỖI HOÀN TÁC '"))
                failed << line.section('\'', 1, 1);
        failed.sort();
        EXPECT_EQ(failed, row.failed) << s(undo.log.join('\n'));
        EXPECT_EQ(undo.errors, row.failed.size());
        // Every undo failure must be a taken name, so each such line ends with the EEXIST text.
        for (const QString &line : undo.log)
            if (line.startsWith("LỖI HOÀN TÁC '"))
                EXPECT_TRUE(line.endsWith("': " + fsafe_exists_text())) << s(line);
        // Rows with no after map expect a full restore, with the appeared files left as written.
        if (row.after.empty()) {
            auto expected = before;
            for (const QString &name : row.appear)
                expected[name] = is_swap_name(name) ? "leftover" : "other";
            EXPECT_EQ(snapshot_tree(d), expected);
        } else {
            // Otherwise the folder must hold exactly the listed names, each with its first name as
            // its content.
            QStringList names;
            for (const auto &[name, first] : row.after) {
                names << name;
                expect_content(d, name, first);
            }
            EXPECT_EQ(list_dir(d), names);
        }
        // The journal never outlives the undo, even when some files failed.
        EXPECT_FALSE(QFile::exists(journal()));
    }
}

TEST_F(RenameTest, CycleOfTwoNamesGoesThroughSwapNames)
{
    // Two files trading names: neither can move straight onto the other's name.
    const QString d = folder_with({"a.pdf", "b.pdf"});
    std::vector<PreviewItem> items = scan(d);
    for (PreviewItem &it : items) {
        it.new_name = it.original_name == "a.pdf" ? "b.pdf" : "a.pdf";
        it.new_path = QDir(d).filePath(it.new_name);
        it.status = PreviewStatus::READY;
    }
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(out.success, 2);
    expect_content(d, "a.pdf", "b.pdf");
    expect_content(d, "b.pdf", "a.pdf");
    // Only the two names remain, so no swap name is left behind.
    EXPECT_EQ(list_dir(d), (QStringList{"a.pdf", "b.pdf"}));
}

TEST_F(RenameTest, LeftoverSwapNameFailsOnlyThatRecord)
{
    const QString d = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"});
    // A file already sits at the swap name the batch would give its first record.
    const QString leftover = QStringLiteral("__velmoran_swp_0_%1.pdf").arg(::getpid());
    write_file(QDir(d).filePath(leftover), QByteArray("leftover"));
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.errors, 1);
    // Only that record fails, with the internal temporary-name error. The other two still take .2
    // and .3, and 02 a.pdf and the leftover keep their contents.
    EXPECT_TRUE(out.log[0].startsWith("LỖI tên tạm nội bộ '02 a.pdf': ")) << s(out.log[0]);
    expect_content(d, leftover, "leftover");
    expect_content(d, "02 a.pdf", "02 a.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.2.pdf", "02 b.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.3.pdf", "02.Ly_lich_dang_vien.1.pdf");
}

TEST_F(RenameTest, MissingFileLinesWithAndWithoutFolder)
{
    const QString d = folder_with({"01 x.pdf"});
    auto items = scan(d);
    // The file is deleted between the scan and the rename; in a direct batch, the missing-file
    // line also names its folder.
    QFile::remove(items[0].original_path);
    EXPECT_EQ(joined(engine_.execute_rename(items).log), "LỖI: Không tìm thấy file gốc '01 x.pdf' tại d");

    const QString e = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"}, "e");
    items = scan(e);
    // In a folder that goes the swap way, the missing file's line gives no folder, and the other
    // two files still succeed.
    QFile::remove(QDir(e).filePath("02 b.pdf"));
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(s(out.log[0]), "LỖI: Không tìm thấy file gốc '02 b.pdf'");
    EXPECT_EQ(out.success, 2);
}

TEST_F(RenameTest, ProposedNamesThatLeaveTheFolderFailThatFile)
{
    const QString d = folder_with({"01 a.pdf", "02 b.pdf", "03 c.pdf", "04 d.pdf"});
    std::vector<PreviewItem> items = scan(d);
    // A parent path, "..", an empty name and a backslashed subpath, each of which must fail for
    // its own file. The loop assumes the scan found exactly four items.
    const QStringList bad = {"../escape.pdf", "..", "", "sub\\x.pdf"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].new_name = bad[static_cast<qsizetype>(i)];
        items[i].new_path = QDir(d).filePath(items[i].new_name);
        items[i].status = PreviewStatus::READY;
    }
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(out.success, 0);
    EXPECT_EQ(out.errors, 4);
    for (const QString &line : out.log)
        EXPECT_TRUE(line.startsWith("LỖI: Không thể đổi tên '")) << s(line);
    // Nothing was moved, and nothing was made in the folder or beside it.
    EXPECT_EQ(list_dir(d), (QStringList{"01 a.pdf", "02 b.pdf", "03 c.pdf", "04 d.pdf"}));
    EXPECT_EQ(list_dir(root_.path()), QStringList{"d"});
}

TEST_F(RenameTest, TemplateWithSlashCannotMoveAFile)
{
    const QString d = folder_with({"01 a.pdf"});
    // A rule whose template holds slashes and ".." must not let the rename leave the folder.
    auto rules = std::make_shared<RuleMap>(RuleMap{{"01", "01.x/../../evil"}});
    RenamerEngine engine(rules);
    const RenameOutcome out = engine.execute_rename(engine.scan_directory(d));
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(list_dir(d), QStringList{"01 a.pdf"});
    EXPECT_EQ(list_dir(root_.path()), QStringList{"d"});
}

TEST_F(RenameTest, JournalExistsOnlyWhileTheBatchRuns)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    QByteArray seen;
    // Copies the journal on the first progress report, while the batch is still running.
    auto progress = [&](int, int, const QString &) {
        if (seen.isEmpty())
            seen = read_file(journal());
    };
    const RenameOutcome out = engine_.execute_rename(scan(d), RunControl::from_callbacks(progress));
    EXPECT_EQ(out.success, 2);
    EXPECT_FALSE(QFile::exists(journal()));
    const std::string text = seen.toStdString();
    // rfind at position 0 tests that the text starts with the pid and time keys.
    EXPECT_EQ(text.rfind("{\n  \"pid\": " + std::to_string(::getpid()) + ",\n  \"time\": \"", 0), 0u) << text;
    // The journal gives the batch's total and its RUNNING status, and lists the folder still to be
    // done.
    EXPECT_NE(text.find("\"total_files\": 2,\n  \"status\": \"RUNNING\",\n  \"pending_folders\": [\n    \"" + s(d) +
                        "\"\n  ]\n}"),
              std::string::npos)
        << text;
}

TEST_F(RenameTest, BatchWhoseJournalCannotBeWrittenRenamesNothing)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    const QString e = folder_with({"07 c.pdf"}, "e");
    ASSERT_EQ(engine_.execute_rename(scan(e)).success, 1);   // an earlier batch to undo later
    const QString activity = home_.filePath(".velmoran_activity");
    const QByteArray home = QFile::encodeName(home_.path());
    // Each blocker, and the reason the log line must give.
    const std::vector<std::pair<std::function<void()>, QString>> blockers = {
        {[&] { QDir().mkpath(journal() + "/taken"); }, {}},   // the journal's name is a folder
        {[&] { ::mkfifo(QFile::encodeName(journal()).constData(), 0600); }, {}},   // never opened
        {[&] { QDir(activity).removeRecursively(); write_file(activity, QByteArray("x")); },
         "không tạo được thư mục '" + activity + "': "},
        // HOME that lets nothing be made in it: the folder is named, not a missing file.
        {[&] { QFile::remove(activity); ::chmod(home.constData(), 0555); },
         "không tạo được thư mục '" + activity + "': " + fsafe::error_text(EACCES)},
    };
    testutil::PermissionsEnforced enforced;
    // Empty reasons check only the message prefix. The other reasons name the folder that could
    // not be made, and the last one also gives EACCES.
    for (const auto &[block, reason] : blockers) {
        // Clears any folder left at the journal's name before the next blocker is set up.
        QDir(journal()).removeRecursively();
        block();
        // Each blocked batch renames neither file, counts both as errors and logs a single line.
        const RenameOutcome out = engine_.execute_rename(scan(d));
        EXPECT_EQ(out.success, 0);
        EXPECT_EQ(out.errors, 2);
        ASSERT_EQ(out.log.size(), 1);
        EXPECT_TRUE(out.log[0].startsWith("LỖI: Không thể ghi nhật ký đổi tên '" + journal() + "': " + reason))
            << s(out.log[0]);
        EXPECT_TRUE(out.log[0].endsWith(". Chưa đổi tên file nào.")) << s(out.log[0]);
        // Both files are reported by that one line.
        EXPECT_EQ(out.not_renamed, (QHash<QString, QString>{{QDir(d).filePath("01 a.pdf"), out.log[0]},
                                                            {QDir(d).filePath("05 b.pdf"), out.log[0]}}));
        EXPECT_EQ(list_dir(d), (QStringList{"01 a.pdf", "05 b.pdf"}));
    }
    ::chmod(home.constData(), 0700);
    EXPECT_EQ(engine_.undo_last_rename().success, 1);
    EXPECT_EQ(list_dir(e), QStringList{"07 c.pdf"});
}

TEST_F(RenameTest, SwapNamesLeftByAKilledBatchAreRecordedAndRecovered)
{
    const QStringList names = {"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"};
    const QString d = folder_with(names);
    // Thrown to end execute_rename the way a kill would, leaving its journal and parked files
    // behind.
    struct Killed {};
    // The process ends as the second pass begins: every file is under its swap name,
    // and the journal marks them as the second pass's.
    EXPECT_THROW(engine_.execute_rename(scan(d), RunControl([](const RunStep &) { throw Killed{}; })), Killed);
    for (const QString &name : list_dir(d))
        EXPECT_TRUE(is_swap_name(name)) << s(name);
    const std::string text = read_file(journal()).toStdString();
    // The first swap entry expected: folder, swap name with index 0 and the pid, old and new
    // names, and the second-pass mark. It must come right after the array before it closes.
    const std::string first = "\"swap_names\": [\n    {\n      \"folder\": \"" + s(d) + "\",\n      \"swap\": \"__velmoran_swp_0_" +
                              std::to_string(::getpid()) +
                              ".pdf\",\n      \"old\": \"02 a.pdf\",\n      \"new\": \"02.Ly_lich_dang_vien.1.pdf\",\n"
                              "      \"second_pass\": true\n    },";
    EXPECT_NE(text.find("\n  ],\n  " + first), std::string::npos) << text;

    // A later batch elsewhere keeps the entries while their files stay parked.
    const QString other = folder_with({"01 x.pdf"}, "other");
    EXPECT_EQ(engine_.execute_rename(scan(other)).success, 1);
    // 02 b.pdf's entry is still in the journal after that later batch.
    EXPECT_NE(read_file(journal()).indexOf("\"old\": \"02 b.pdf\""), -1);

    // Each of the three parked files is found, matched to its journal entry and put back under its
    // old name, since none had moved on in the second pass.
    const std::vector<TempRenameRecord> records = scan_for_temp_renames(d);
    ASSERT_EQ(records.size(), 3u);
    for (const TempRenameRecord &r : records) {
        const TempDetection found = analyze_and_detect_temp_file(r);
        EXPECT_EQ(found.method_type, METHOD_JOURNAL_MATCH);
        EXPECT_EQ(s(found.detection_method), "📒 Theo nhật ký đổi tên");
        EXPECT_TRUE(recover_temp_file(r.file_path, r.parent_dir, found.suggested_name).ok);
    }
    for (const QString &name : names)
        expect_content(d, name, name);
    // A batch that ends with nothing parked removes the journal.
    EXPECT_EQ(engine_.execute_rename(scan(folder_with({"05 y.pdf"}, "third"))).success, 1);
    EXPECT_FALSE(QFile::exists(journal()));
}

// A kill inside the second pass: the files already moved keep their new names,
// so the recovery finishes the batch; without the journal's marks, a recorded
// old name that is taken gives way to the recorded new name. Either way every
// parked file gets a free name.
TEST_F(RenameTest, KillInTheSecondPassIsRecoveredWithoutAFileLeftParked)
{
    const QString a = "02 a.pdf", b = "02 b.pdf", one = "02.Ly_lich_dang_vien.1.pdf";
    const QString two = "02.Ly_lich_dang_vien.2.pdf", three = "02.Ly_lich_dang_vien.3.pdf";
    const struct {
        int killed_at;   // the second pass's report that ends the process (before that move)
        bool marks;      // the journal keeps its second-pass marks
        std::map<QString, QString> names;   // name after the recovery -> the file's first name
        const char *method;
    } cases[] = {
        {1, true, {{a, a}, {b, b}, {one, one}}, "📒 Theo nhật ký đổi tên"},
        {2, true, {{one, a}, {two, b}, {three, one}}, "📒 Theo nhật ký: hoàn tất đợt đổi tên"},
        {3, true, {{one, a}, {two, b}, {three, one}}, "📒 Theo nhật ký: hoàn tất đợt đổi tên"},
        {2, false, {{one, a}, {b, b}, {three, one}}, nullptr},
        {3, false, {{one, a}, {two, b}, {three, one}}, "📒 Theo nhật ký: hoàn tất đợt đổi tên"},
    };
    // Take the kill at report 2 without marks: 02 a.pdf already has .1. 02 b.pdf's old name is
    // free, so it goes back to it. The original .1 finds its old name taken and takes its recorded
    // new name .3. With the marks, recovery finishes the batch instead, giving .2 to 02 b.pdf.
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "killed at " << c.killed_at << (c.marks ? "" : ", no marks"));
        const QString d = folder_with({a, b, one}, QStringLiteral("d%1").arg(++run));
        struct Killed {};
        auto kill_at = [&](int step, int, const QString &) {
            if (step == c.killed_at)
                throw Killed{};
        };
        // The kill is an exception thrown from the progress callback at the chosen report.
        EXPECT_THROW(engine_.execute_rename(scan(d), RunControl::from_callbacks(kill_at)), Killed);
        // For rows without marks, every second-pass mark is dropped from the journal.
        if (!c.marks)
            write_file(journal(), read_file(journal()).replace(",\n      \"second_pass\": true", ""));

        const std::vector<TempRenameRecord> records = scan_for_temp_renames(d);
        // Each report before the kill is one finished move, so a kill at report k leaves 4 - k
        // files parked: 3 at the first report, 1 at the third.
        ASSERT_EQ(records.size(), static_cast<size_t>(4 - c.killed_at));
        for (const TempRenameRecord &r : records) {
            const TempDetection found = analyze_and_detect_temp_file(r);
            EXPECT_EQ(found.method_type, METHOD_JOURNAL_MATCH);
            // A null method leaves the detection text unchecked.
            if (c.method)
                EXPECT_EQ(s(found.detection_method), c.method);
            EXPECT_TRUE(recover_temp_file(r.file_path, r.parent_dir, found.suggested_name).ok)
                << s(r.filename) << " -> " << s(found.suggested_name);
        }
        QStringList expected;
        for (const auto &[name, first] : c.names) {
            expected << name;
            expect_content(d, name, first);
        }
        // The folder holds exactly the expected names, so no file is left parked.
        EXPECT_EQ(list_dir(d), expected);
    }
}

TEST_F(RenameTest, FileLeftUnderItsSwapNameKeepsItsJournalEntry)
{
    const QString d = folder_with({"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"});
    bool taken = false;
    auto take_both_names = [&](int, int, const QString &) {   // another program takes the new and the old name
        // std::exchange makes this act on the first report only.
        if (!std::exchange(taken, true)) {
            write_file(QDir(d).filePath("02.Ly_lich_dang_vien.1.pdf"), QByteArray("other"));
            write_file(QDir(d).filePath("02 a.pdf"), QByteArray("other"));
        }
    };
    const RenameOutcome out = engine_.execute_rename(scan(d), RunControl::from_callbacks(take_both_names));
    // The other file still finishes. 02 a.pdf can neither take its new name nor go back, so it
    // stays under swap name 0.
    EXPECT_EQ(out.success, 1);
    EXPECT_TRUE(out.log[0].startsWith("LỖI đổi tên chính thức '02.Ly_lich_dang_vien.1.pdf': ")) << s(out.log[0]);
    const QString parked = QStringLiteral("__velmoran_swp_0_%1.pdf").arg(::getpid());
    expect_content(d, parked, "02 a.pdf");
    const QByteArray text = read_file(journal());
    // Its journal entry is kept with its old name, while the finished file's swap_1 entry is gone.
    EXPECT_NE(text.indexOf("\"swap\": \"" + parked.toUtf8() + "\",\n      \"old\": \"02 a.pdf\""), -1) << text.toStdString();
    EXPECT_EQ(text.indexOf("__velmoran_swp_1_"), -1) << text.toStdString();
}

// The journal holds the swap names of the folder at hand and of files still
// parked, never those of every folder the batch has done.
TEST_F(RenameTest, JournalDropsTheSwapNamesOfFoldersDone)
{
    // Three subfolders, each a swap pair, so every folder parks and then finishes two files.
    for (const QString sub : {"r/a", "r/b", "r/c"})
        folder_with({"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"}, sub);
    const QString stuck = root_.filePath("r/a/__velmoran_swp_9_1.pdf");
    std::vector<QByteArray> seen;
    auto progress = [&](int, int, const QString &) { seen.push_back(read_file(journal())); };
    // An earlier journal names a stuck parked file in r/a, and that file is really there.
    write_file(journal(), "{\"swap_names\": [{\"folder\": \"" + root_.filePath("r/a").toUtf8() +
                              "\", \"swap\": \"__velmoran_swp_9_1.pdf\", \"old\": \"x.pdf\", \"new\": \"y.pdf\"}]}");
    write_file(stuck, QByteArray("stuck"));
    const RenameOutcome out = engine_.execute_rename(scan(root_.filePath("r"), true), RunControl::from_callbacks(progress));
    EXPECT_EQ(out.success, 6) << s(out.log.join('\n'));
    // One journal copy per progress report, six in all.
    ASSERT_EQ(seen.size(), 6u);
    const QByteArray folder_a = "\"folder\": \"" + root_.filePath("r/a").toUtf8() + "\"";
    const QByteArray folder_c = "\"folder\": \"" + root_.filePath("r/c").toUtf8() + "\"";
    // The last folder's second pass: its two entries and the stuck file's.
    EXPECT_EQ(seen.back().count("\"swap\": "), 3) << seen.back().toStdString();
    EXPECT_EQ(seen.back().count(folder_a), 1);
    EXPECT_EQ(seen.back().count(folder_c), 2);
    // The stuck entry outlives the batch, so the journal stays.
    EXPECT_NE(read_file(journal()).indexOf("__velmoran_swp_9_1.pdf"), -1);
}

TEST_F(RenameTest, SwapFolderWhoseNamesCannotBeRecordedIsLeftAlone)
{
    folder_with({"01 x.pdf"}, "r/a");
    const QString b = folder_with({"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"}, "r/b");
    // At every report the journal is replaced by a folder, so later writes to it fail.
    auto block_journal = [&](int, int, const QString &) {
        QFile::remove(journal());
        QDir().mkpath(journal() + "/taken");
    };
    const RenameOutcome out = engine_.execute_rename(scan(root_.filePath("r"), true), RunControl::from_callbacks(block_journal));
    // r/a's direct rename still succeeds. r/b's two files need their swap names recorded first, so
    // each fails and is left unmoved.
    EXPECT_EQ(out.success, 1);
    EXPECT_EQ(out.errors, 2);
    ASSERT_EQ(out.log.size(), 3);
    EXPECT_TRUE(out.log[1].startsWith("LỖI tên tạm nội bộ '02 a.pdf': không ghi được nhật ký đổi tên (")) << s(out.log[1]);
    EXPECT_EQ(list_dir(b), (QStringList{"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"}));
}

TEST_F(RenameTest, LinksAreMovedAsLinks)
{
    // A link "NN b.pdf" to the folder's first file, which the batch renames before it.
    // The second folder goes the swap way, and so does its undo.
    const std::vector<QStringList> rows = {{"01 a.pdf"}, {"02 a.pdf", "02.Ly_lich_dang_vien.1.pdf"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList &files = rows[i];
        const QString d = folder_with(files, QStringLiteral("f%1").arg(i));
        // The link takes the number of the folder's first file, so the scan proposes a name for it
        // too.
        const QString link_name = files[0].left(2) + " b.pdf";
        // The link's target is relative: the first file's name in the same folder.
        ASSERT_TRUE(QFile::link(files[0], QDir(d).filePath(link_name)));
        const std::vector<PreviewItem> items = scan(d);
        const RenameOutcome out = engine_.execute_rename(items);
        EXPECT_EQ(out.errors, 0) << s(out.log.join('\n'));
        EXPECT_EQ(out.success, static_cast<int>(items.size()));
        QStringList links;
        for (const QString &name : list_dir(d))
            if (QFileInfo(QDir(d).filePath(name)).isSymLink())
                links << name;
        ASSERT_EQ(links.size(), 1) << s(list_dir(d).join('|'));
        // The link's target is unchanged and still names the first file's old name, so the link
        // moved as a link and no file was copied in its place.
        EXPECT_EQ(s(QFile::symLinkTarget(QDir(d).filePath(links[0]))), s(QDir(d).filePath(files[0])));
        EXPECT_EQ(list_dir(d).size(), static_cast<qsizetype>(items.size()));

        const RenameOutcome undo = engine_.undo_last_rename();
        // Undo keeps the entry count, puts the link back under its own name, and through it the
        // first file reads again.
        EXPECT_EQ(list_dir(d).size(), static_cast<qsizetype>(items.size()));
        EXPECT_EQ(undo.errors, 0) << s(undo.log.join('\n'));
        EXPECT_TRUE(QFileInfo(QDir(d).filePath(link_name)).isSymLink());
        expect_content(d, link_name, files[0]);
        for (const QString &name : files)
            expect_content(d, name, name);
    }
}

TEST_F(RenameTest, ProgressMessages)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    std::vector<std::string> messages;
    // The step callback collects each step's message: one per file, with index, total, folder and
    // new name.
    engine_.execute_rename(scan(d), RunControl([&](const RunStep &step) { messages.push_back(s(step.message)); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"⏳ Đang đổi tên (1/2): [d] 01.Ly_lich_nguoi_xin_vao_Dang.pdf",
                                                  "⏳ Đang đổi tên (2/2): [d] 05.QD_ket_nap_dang_vien.pdf"}));
}

TEST_F(RenameTest, StopBeforeSecondFolderFinishesTheFirst)
{
    folder_with({"01 a.pdf"}, "r/a");
    folder_with({"01 b.pdf"}, "r/b");
    const auto items = scan(root_.filePath("r"), true);
    int asked = 0;
    // The stop query says stop from its third call on, which here comes before the second folder.
    const RenameOutcome out = engine_.execute_rename(items, RunControl({}, [&] { return ++asked > 2; }));
    EXPECT_EQ(out.success, 1);
    EXPECT_EQ(s(out.log.back()), "⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.");
    // The file the stop left is told by the stop's line.
    EXPECT_EQ(out.not_renamed, (QHash<QString, QString>{{root_.filePath("r/b/01 b.pdf"), out.log.back()}}));
    EXPECT_EQ(list_dir(root_.filePath("r/b")), QStringList{"01 b.pdf"});
    // The stopped batch still removes its journal, and its one rename can be undone.
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_EQ(engine_.undo_last_rename().success, 1);
    EXPECT_EQ(list_dir(root_.filePath("r/a")), QStringList{"01 a.pdf"});
}

TEST_F(RenameTest, NothingReadyKeepsThePreviousHistory)
{
    // After the first batch, a second scan finds nothing to rename, and that empty batch must not
    // replace the history.
    const QString d = folder_with({"01 a.pdf"});
    engine_.execute_rename(scan(d));
    const RenameOutcome none = engine_.execute_rename(scan(d));
    EXPECT_EQ(joined(none.log), "Không có file nào cần đổi tên.");
    EXPECT_EQ(engine_.undo_last_rename().success, 1);
}

TEST_F(RenameTest, UndoReportsDeletedFileAndRestoresOthers)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    engine_.execute_rename(scan(d));
    // The second file's new name is deleted before the undo.
    QFile::remove(QDir(d).filePath("05.QD_ket_nap_dang_vien.pdf"));
    const RenameOutcome undo = engine_.undo_last_rename();
    // Undo reports that file first, going in reverse batch order, and still restores the other
    // file.
    EXPECT_EQ(s(undo.log[0]), "LỖI HOÀN TÁC: File '05.QD_ket_nap_dang_vien.pdf' không tồn tại.");
    EXPECT_EQ(s(undo.log[1]), "HOÀN TÁC THÀNH CÔNG: '01.Ly_lich_nguoi_xin_vao_Dang.pdf' -> '01 a.pdf'");
    EXPECT_EQ(list_dir(d), QStringList{"01 a.pdf"});
}

TEST_F(RenameTest, NameThatIsNotUtf8IsShownNotRenameableAndSkipped)
{
    const QString d = folder_with({"05 b.pdf", "07 \xEF\xBF\xBD.pdf"});   // the second: a real U+FFFD
    // A name made from bytes that aren't valid UTF-8, created through open with the raw bytes
    // rather than through QString.
    const QByteArray raw = QFile::encodeName(d) + "/01 h\xE0.pdf";
    ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644));
    const std::vector<PreviewItem> items = scan(d);
    ASSERT_EQ(items.size(), 3u);
    // Sorted first, the unreadable name is marked and keeps its own name as the proposal, while
    // the valid U+FFFD name is READY.
    EXPECT_EQ(items[0].status, PreviewStatus::UNREADABLE_NAME);
    EXPECT_EQ(s(items[0].status_text), "Tên file không phải UTF-8 hợp lệ, không thể đổi tên");
    EXPECT_EQ(items[0].new_name, items[0].original_name);
    EXPECT_EQ(items[1].status, PreviewStatus::READY);
    EXPECT_EQ(items[2].status, PreviewStatus::READY);

    const RenameOutcome out = engine_.execute_rename(items);
    // Only the two readable files are renamed, and skipping the third counts as no error.
    EXPECT_EQ(out.success, 2) << s(out.log.join('\n'));
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(::unlink(raw.constData()), 0);   // still there under its own bytes
    EXPECT_EQ(list_dir(d), (QStringList{"05.QD_ket_nap_dang_vien.pdf", "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf"}));
}

TEST_F(RenameTest, CaseOnlyChangeIsDone)
{
    // The new name differs only in letter case; the rename must still be done and leave only the
    // new spelling.
    const QString d = folder_with({"01.ly_lich_nguoi_xin_vao_dang.pdf"});
    std::vector<PreviewItem> items = scan(d);
    items[0].status = PreviewStatus::READY;
    items[0].new_name = "01.Ly_lich_nguoi_xin_vao_Dang.pdf";
    items[0].new_path = QDir(d).filePath(items[0].new_name);
    EXPECT_EQ(engine_.execute_rename(items).success, 1);
    EXPECT_EQ(list_dir(d), QStringList{"01.Ly_lich_nguoi_xin_vao_Dang.pdf"});
}

}  // namespace
