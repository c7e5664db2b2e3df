// The rename preview on real folders: one folder per table row.

#include "base/native_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"
#include "support/preview_fixtures.h"

#include <QDir>

#include <span>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Converts a QString to std::string so gtest can compare it and print it readably when a check
// fails.
std::string s(const QString &q) { return q.toStdString(); }

// Maps each PreviewStatus to the spelling of its enumerator, so table rows can give expected
// statuses as text and a mismatch prints a name instead of a number.
const char *status_name(PreviewStatus st)
{
    switch (st) {
    case PreviewStatus::READY: return "READY";
    case PreviewStatus::SAME_NAME: return "SAME_NAME";
    case PreviewStatus::NO_RULE: return "NO_RULE";
    case PreviewStatus::NO_CODE: return "NO_CODE";
    case PreviewStatus::UNREADABLE_NAME: return "UNREADABLE_NAME";
    }
    // Reached only for a value that none of the cases lists; a row then fails by showing "?".
    return "?";
}

// One expected preview entry. An empty new_name means the loop below builds the name from t61 plus
// the entry's 1-based position.
struct Expected {
    const char *new_name;
    const char *status;
};

// One table row: the files created in a fresh folder, the entries expected back in order, and
// whether scan_directory must add a numeric suffix even to a file that is alone in its group.
struct Row {
    std::vector<const char *> files;
    std::vector<Expected> expected;   // in preview order
    bool always_suffix = false;
};

// Creates each named file empty in dir, then scans only that folder for .pdf files. The rules
// default to the built-in map, so the table's expected names depend on its templates.
std::vector<PreviewItem> scan_files(const std::vector<const char *> &files, bool always_suffix,
                                    QTemporaryDir &dir, RuleMapPtr rules = RulesetManager::get_builtin_rules())
{
    for (const char *f : files)
        testutil::touch(dir.filePath(QString::fromUtf8(f)));
    RenamerEngine engine(rules);
    // Passing false as the fourth argument keeps the scan to the top folder; RecordFields shows
    // that true reaches subfolders.
    return engine.scan_directory(dir.path(), {".pdf"}, always_suffix, false);
}

TEST(ScanDirectory, WorkedExamples)
{
    // Expected stem for code 61. Entries with an empty name are compared against this stem plus
    // ".N.pdf".
    const std::string t61 = "61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang";
    // In these rows, files sharing a code get suffixes .1, .2 in preview order ("86DH Bang dai
    // hoc.pdf" and "86dh.pdf" become .1 and .2). A name already equal to its target gives
    // SAME_NAME. A file already suffixed .1 keeps that suffix and the others continue at .2 and
    // .3. With always_suffix set, a lone file gains .1. Without it, a lone file loses a .1 it had.
    // Files with no rule or no code keep their names.
    const std::vector<Row> rows = {
        {{"01 scan (1).pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "READY"}}},
        {{"61 Ban kiem diem 2023.pdf"}, {{"61.Ban_kiem_diem_2023.pdf", "SAME_NAME"}}},
        {{"61 2023.pdf", "61 2024.pdf"}, {{"", "READY"}, {"", "READY"}}},
        {{"6123.pdf"}, {{"61.Ban_tu_kiem_diem_nam_2023.pdf", "READY"}}},
        {{"6123 Ban kiem diem.pdf"}, {{"6123.Ban_kiem_diem.pdf", "SAME_NAME"}}},
        {{"86DH Bang dai hoc.pdf", "86dh.pdf"}, {{"86.Bang_dai_hoc.1.pdf", "READY"}, {"86.Bang_dai_hoc.2.pdf", "READY"}}},
        {{"05 QD.pdf"}, {{"05.QD_ket_nap_dang_vien.pdf", "READY"}}},
        {{"07 scan.pdf", "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf"},
         {{"07.QD_cong_nhan_dang_vien_chinh_thuc.1.pdf", "READY"}, {"07.QD_cong_nhan_dang_vien_chinh_thuc.2.pdf", "READY"}}},
        {{"105 abc.pdf", "2023 bao cao.pdf", "(1) 01.pdf"},
         {{"105 abc.pdf", "NO_RULE"}, {"2023 bao cao.pdf", "NO_CODE"}, {"(1) 01.pdf", "NO_CODE"}}},
        {{"7.pdf", "007 x.pdf"},
         {{"07.QD_cong_nhan_dang_vien_chinh_thuc.1.pdf", "READY"}, {"07.QD_cong_nhan_dang_vien_chinh_thuc.2.pdf", "READY"}}},
        {{"07.pdf", "07a.pdf"},
         {{"07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "READY"}, {"07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "READY"}}},
        {{"02.Ly_lich_dang_vien.1.pdf", "02 a.pdf", "02 b.pdf"},
         {{"02.Ly_lich_dang_vien.1.pdf", "READY"}, {"02.Ly_lich_dang_vien.2.pdf", "READY"},
          {"02.Ly_lich_dang_vien.3.pdf", "READY"}}},
        {{"01.Ly_lich_nguoi_xin_vao_Dang.pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.1.pdf", "READY"}}, true},
        {{"01.Ly_lich_nguoi_xin_vao_Dang.1.pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.1.pdf", "SAME_NAME"}}, true},
        {{"01.Ly_lich_nguoi_xin_vao_Dang.1.pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "READY"}}},
        {{"01. Ly lich nguoi xin vao Dang.pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "SAME_NAME"}}},
        {{"01.PDF"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.PDF", "READY"}}},
        // Equal sort keys: the file with a code comes first.
        {{"0001 x.pdf", "1 x.pdf"}, {{"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "READY"}, {"0001 x.pdf", "NO_CODE"}}},
        {{"7a x.pdf", "07a x.pdf"}, {{"07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "READY"}, {"7a x.pdf", "NO_CODE"}}},
    };
    for (const Row &row : rows) {
        // Each row gets its own temporary folder, so files from one row never show up in another
        // row's scan.
        QTemporaryDir dir;
        const auto items = scan_files(row.files, row.always_suffix, dir);
        // A size mismatch ends the whole test, because ASSERT returns from the test function and
        // skips the remaining rows. The message names the row by its first file.
        ASSERT_EQ(items.size(), row.expected.size()) << row.files[0];
        for (size_t i = 0; i < items.size(); ++i) {
            std::string expected_name = row.expected[i].new_name;
            // For the row "61 2023.pdf", "61 2024.pdf", i = 0 gives t61 + ".1.pdf" and i = 1 gives
            // t61 + ".2.pdf".
            if (expected_name.empty())
                expected_name = t61 + "." + std::to_string(i + 1) + ".pdf";
            EXPECT_EQ(s(items[i].new_name), expected_name) << row.files[0];
            // A status failure is tagged with the file's original name, not the row's first file.
            EXPECT_STREQ(status_name(items[i].status), row.expected[i].status) << s(items[i].original_name);
        }
    }
}

// A folder too large for one piece of work is analysed and named in pieces:
// its groups and their numbers are still those of the whole folder, in order.
TEST(ScanDirectory, ALargeFolderIsNumberedAsOneFolder)
{
    QTemporaryDir dir;
    std::vector<std::string> names;
    // There are 700 files with code 61, 300 with code 07, and one with code 105, which the
    // built-in rules leave without a rule. In total the scan must return 1001 items.
    for (int i = 1; i <= 700; ++i)
        names.push_back("61 scan (" + std::to_string(i) + ").pdf");
    for (int i = 1; i <= 300; ++i)
        names.push_back("07 scan (" + std::to_string(i) + ").pdf");
    names.push_back("105 khac.pdf");
    std::vector<const char *> files;
    for (const std::string &n : names)
        files.push_back(n.c_str());
    const auto items = scan_files(files, false, dir);
    ASSERT_EQ(items.size(), 1001u);
    const std::string t07 = "07.QD_cong_nhan_dang_vien_chinh_thuc.";
    const std::string t61 = "61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.";
    // The 07 group comes first even though its files were created after the 61 files. Within the
    // group, files follow the number in the parentheses, not text order. For example, items[9] is
    // "07 scan (10).pdf" and is named t07 + "10.pdf".
    for (size_t k = 0; k < 300; ++k) {
        EXPECT_EQ(s(items[k].original_name), "07 scan (" + std::to_string(k + 1) + ").pdf");
        EXPECT_EQ(s(items[k].new_name), t07 + std::to_string(k + 1) + ".pdf");
        // group_count is the size of the whole group (300), not the size of any piece the scan was
        // split into.
        EXPECT_EQ(items[k].group_count, 300);
    }
    // Items 300 to 999 are the 61 group: k - 299 turns k = 300 into suffix 1 and k = 999 into
    // suffix 700.
    for (size_t k = 300; k < 1000; ++k) {
        EXPECT_EQ(s(items[k].new_name), t61 + std::to_string(k - 299) + ".pdf");
        EXPECT_EQ(s(items[k].new_path), s(dir.filePath(items[k].new_name)));
        EXPECT_EQ(items[k].group_count, 700);
    }
    // The code-105 file comes last, keeps NO_RULE, and forms a group of one.
    EXPECT_EQ(s(items[1000].status_text), "Không có quy tắc cho mã [105]");
    EXPECT_EQ(items[1000].group_count, 1);
}

TEST(ScanDirectory, RecordFields)
{
    QTemporaryDir dir;
    // Every file lies in a subfolder. notes.txt is not a .pdf, so it is never listed.
    testutil::touch(dir.filePath("sub/105 abc.pdf"));
    testutil::touch(dir.filePath("sub/2023 bao cao.pdf"));
    testutil::touch(dir.filePath("sub/86dh x.pdf"));
    testutil::touch(dir.filePath("sub/notes.txt"));
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // A non-recursive scan of the root finds nothing, because the root holds no files of its own.
    EXPECT_TRUE(engine.scan_directory(dir.path(), {".pdf"}, false, false).empty());
    const auto items = engine.scan_directory(dir.path(), {".pdf"}, false, true);
    ASSERT_EQ(items.size(), 3u);

    // Entries come in the order 86, then 105, then the file without a code, so index 1 is the 105
    // file.
    const PreviewItem &no_rule = items[1];
    EXPECT_EQ(s(no_rule.original_name), "105 abc.pdf");
    EXPECT_EQ(s(no_rule.rel_dir), "sub");
    EXPECT_EQ(s(no_rule.display_orig), "sub/105 abc.pdf");
    // No rename is planned for a file without a rule, so display_new equals display_orig. rel_dir
    // is relative to the root, and the shown names join it to the file name.
    EXPECT_EQ(s(no_rule.display_new), "sub/105 abc.pdf");
    EXPECT_EQ(s(no_rule.code), "105");
    EXPECT_EQ(s(no_rule.rule_template), "(Chưa thiết lập)");
    EXPECT_EQ(s(no_rule.status_text), "Không có quy tắc cho mã [105]");
    EXPECT_EQ(no_rule.group_count, 1);
    EXPECT_EQ(s(no_rule.original_path), s(QDir(dir.path()).filePath("sub/105 abc.pdf")));

    const PreviewItem &no_code = items[2];
    // "2023 bao cao.pdf" yields no code. Its group_count is 0, against 1 for the file without a
    // rule, so it joins no group.
    EXPECT_EQ(s(no_code.code), "");
    EXPECT_EQ(s(no_code.rule_template), "(Không có mã 1-3 số ở đầu tên file)");
    EXPECT_EQ(s(no_code.status_text), "Không tìm thấy mã số ở đầu tên file");
    EXPECT_EQ(no_code.group_count, 0);

    const PreviewItem &ready = items[0];
    EXPECT_EQ(s(ready.rule_template), "86.Bang_dai_hoc");
    EXPECT_EQ(s(ready.ext), ".pdf");
    EXPECT_EQ(s(ready.status_text), "Sẵn sàng đổi");
    EXPECT_EQ(s(ready.display_new), "sub/86.Bang_dai_hoc.pdf");
    EXPECT_EQ(s(ready.new_path), s(QDir(dir.path()).filePath("sub/86.Bang_dai_hoc.pdf")));
    // The file is alone in its group and always_suffix is off, so no suffix index is set.
    EXPECT_FALSE(ready.suffix_index.has_value());
}

TEST(ScanDirectory, ExtensionsWildcardMissingRootAndProgress)
{
    QTemporaryDir dir;
    testutil::touch(dir.filePath("01.jpg"));
    testutil::touch(dir.filePath("02.pdf"));
    // A name that begins with a dot is still scanned; the progress messages below list it.
    testutil::touch(dir.filePath(".03 hidden.pdf"));
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // Extension matching ignores case, so ".JPG" finds "01.jpg". "*" takes all three files.
    EXPECT_EQ(engine.scan_directory(dir.path(), {".JPG"}).size(), 1u);
    EXPECT_EQ(engine.scan_directory(dir.path(), {"*"}).size(), 3u);
    // A missing root, or a root that is a file, yields an empty list instead of an exception.
    EXPECT_TRUE(engine.scan_directory(dir.filePath("missing")).empty());
    EXPECT_TRUE(engine.scan_directory(dir.filePath("02.pdf")).empty());

    std::vector<std::string> messages;
    // One message comes per candidate file, numbered i/total. The .jpg file is not a candidate
    // here, so the total is 2.
    engine.scan_directory(dir.path(), {".pdf"}, false, false,
                          RunControl([&](const RunStep &step) { messages.push_back(s(step.message)); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"🔍 Đang phân tích file (1/2): 02.pdf",
                                                  "🔍 Đang phân tích file (2/2): .03 hidden.pdf"}));
}

TEST(ScanDirectory, EmptyTemplateAndEmptyMapGiveNoRule)
{
    QTemporaryDir dir;
    // Code 01 has an empty template and code 02 is absent from the map; both give NO_RULE.
    auto rules = std::make_shared<RuleMap>(RuleMap{{"01", ""}});
    const auto items = scan_files({"01 a.pdf", "02 b.pdf"}, false, dir, rules);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].status, PreviewStatus::NO_RULE);
    EXPECT_EQ(items[1].status, PreviewStatus::NO_RULE);
}

TEST(ScanDirectory, RuleTemplateWithAccentsVersusBlanks)
{
    auto rules = std::make_shared<RuleMap>(RuleMap{{"01", "01.Ly_lich"}});
    QTemporaryDir a;
    // "01.Lý_lịch.pdf" differs from the template by its accents, so a rename is planned. "01. Ly
    // lich.pdf" differs only by blanks and underscores, so it counts as already named.
    EXPECT_EQ(scan_files({"01.Lý_lịch.pdf"}, false, a, rules)[0].status, PreviewStatus::READY);
    QTemporaryDir b;
    EXPECT_EQ(scan_files({"01. Ly lich.pdf"}, false, b, rules)[0].status, PreviewStatus::SAME_NAME);
}

TEST(ScanDirectory, EngineSeesLaterChangesToTheSharedMap)
{
    QTemporaryDir dir;
    testutil::touch(dir.filePath("105 x.pdf"));
    // The engine holds the same shared map, so the later set() is seen without building a new
    // engine.
    auto rules = RulesetManager::get_builtin_rules();
    RenamerEngine engine(rules);
    EXPECT_EQ(engine.scan_directory(dir.path())[0].status, PreviewStatus::NO_RULE);
    rules->set("105", "105.Giay_khen");
    EXPECT_EQ(s(engine.scan_directory(dir.path())[0].new_name), "105.Giay_khen.pdf");
}

}  // namespace

namespace {

// Folders whose files span several pieces of the scan's parallel work.
void make_tree(QTemporaryDir &dir)
{
    // Each pair gives a folder and its number of .pdf files; every folder also gets a notes.txt
    // that the filter drops. Codes follow i % 90 + 1, padded to two digits: i = 1 gives "02 scan
    // 1.pdf" and i = 90 gives "01 scan 90.pdf". In total there are 3 + 300 + 0 + 130 + 1 = 434
    // .pdf files.
    const std::vector<std::pair<QString, int>> folders = {{"", 3}, {"b", 300}, {"b/c", 0}, {"d/e", 130}, {"d10", 1}};
    for (const auto &[folder, files] : folders) {
        // An empty folder string stands for the root itself.
        const QString path = folder.isEmpty() ? dir.path() : dir.filePath(folder);
        // mkpath also creates missing parents, so "d" exists, without files, for "d/e".
        QDir().mkpath(path);
        testutil::touch(path + "/notes.txt");
        for (int i = 1; i <= files; ++i)
            testutil::touch(QStringLiteral("%1/%2 scan %3.pdf").arg(path).arg(i % 90 + 1, 2, 10, QChar(u'0')).arg(i));
    }
}

// One recorded progress step, with the id of the thread that reported it.
struct Step {
    int current;
    int total;
    std::thread::id thread;
};

}  // namespace

TEST(ScanDirectory, ProgressComesFolderByFolderInOrderOnTheCallingThread)
{
    QTemporaryDir dir;
    make_tree(dir);
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    std::vector<Step> steps;
    std::vector<std::string> messages;
    const auto items = engine.scan_directory(dir.path(), {".pdf"}, false, true, RunControl([&](const RunStep &step) {
        steps.push_back({step.current, step.total, std::this_thread::get_id()});
        messages.push_back(s(step.message));
    }));

    std::vector<std::pair<int, int>> expected;   // root, b, d10, d/e (b/c has no candidates)
    // Each folder's steps restart at 1, with that folder's own count as the total.
    for (const int n : {3, 300, 1, 130})
        for (int i = 1; i <= n; ++i)
            expected.emplace_back(i, n);
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(std::make_pair(steps[k].current, steps[k].total), expected[k]) << k;
        // Every step is reported on the test's own thread, even though the scan works in parallel.
        EXPECT_EQ(steps[k].thread, std::this_thread::get_id());
    }
    // messages[3] is the first step in "b". There "01 scan 90.pdf" (i = 90) comes first, ahead of
    // the files created before it.
    EXPECT_EQ(messages[3], "🔍 Đang phân tích file (1/300): 01 scan 90.pdf");

    // The callback changes nothing in what the scan finds.
    const auto plain = engine.scan_directory(dir.path(), {".pdf"}, false, true);
    // A scan without a callback must give the same items in the same order.
    ASSERT_EQ(items.size(), plain.size());
    ASSERT_EQ(items.size(), 434u);
    for (size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(items[k].display_orig, plain[k].display_orig);
        EXPECT_EQ(items[k].new_name, plain[k].new_name);
        EXPECT_EQ(items[k].status, plain[k].status);
    }
}

TEST(ScanDirectory, ACallbackThatRaisesEndsTheScanAtOnce)
{
    QTemporaryDir dir;
    make_tree(dir);
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // A stop_at of 1 throws on the first step; 434 throws on the last one.
    for (const int stop_at : {1, 150, 434}) {
        int calls = 0;
        auto progress = [&](int, int, const QString &) {
            if (++calls == stop_at)
                throw std::runtime_error("cancelled");
        };
        EXPECT_THROW(engine.scan_directory(dir.path(), {".pdf"}, false, true, RunControl::from_callbacks(progress)),
                     std::runtime_error);
        // The count equals stop_at, so no step is reported after the throw; the exception leaves
        // scan_directory unchanged.
        EXPECT_EQ(calls, stop_at);
    }
}

// A cancel asked for during a step ends the scan before the next step, with or
// without anyone taking the steps.
TEST(ScanDirectory, ACancelEndsTheScanAtTheNextStep)
{
    QTemporaryDir dir;
    make_tree(dir);
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // 433 is the step before the last, so a further step still follows the cancel request.
    for (const int stop_at : {1, 150, 433}) {
        int calls = 0;
        // self is filled in after run is constructed, because the lambda cannot name run inside
        // its own initialiser.
        RunControl *self = nullptr;
        RunControl run([&](const RunStep &) {
            if (++calls == stop_at)
                self->request_cancel();
        });
        self = &run;
        EXPECT_THROW(engine.scan_directory(dir.path(), {".pdf"}, false, true, run), RunCancelled);
        // No step is reported after the one that asked for the cancel.
        EXPECT_EQ(calls, stop_at);
    }
    // A RunControl without a callback, cancelled before the scan starts, still makes the scan
    // throw RunCancelled.
    RunControl silent;
    silent.request_cancel();
    EXPECT_THROW(engine.scan_directory(dir.path(), {".pdf"}, false, true, silent), RunCancelled);
}

namespace {

// Collects the shown original names, which is enough to compare the order of two scans.
std::vector<std::string> shown_names(const std::vector<PreviewItem> &items)
{
    std::vector<std::string> names;
    for (const PreviewItem &item : items)
        names.push_back(s(item.display_orig));
    return names;
}

// What a scan hands over piece by piece, and how its steps and pieces came.
struct PieceScan {
    std::vector<PreviewItem> items;
    size_t pieces = 0;
    size_t steps = 0;
    // The number of steps counted when the first piece arrived. A value below the total shows that
    // pieces come before every file is analysed.
    size_t steps_before_first_piece = 0;
};

// Collects every piece in arrival order. Items are moved out of each span, so the span's contents
// count as handed over and are not read again.
PieceScan scan_in_pieces(const RenamerEngine &engine, const QString &root, bool recursive)
{
    PieceScan scan;
    const RunControl run([&](const RunStep &) { ++scan.steps; });
    engine.scan_directory_in_pieces(root, {".pdf"}, false, recursive,
                                    [&](std::span<PreviewItem> piece) {
                                        // The post-increment is 0 only on the first piece, so the
                                        // step count is recorded just once.
                                        if (scan.pieces++ == 0)
                                            scan.steps_before_first_piece = scan.steps;
                                        for (PreviewItem &item : piece)
                                            scan.items.push_back(std::move(item));
                                    },
                                    run);
    return scan;
}

// A size mismatch returns from this helper only; the calling test goes on to its next case.
void expect_same_items(const std::vector<PreviewItem> &a, const std::vector<PreviewItem> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].original_path, b[k].original_path) << k;
        EXPECT_EQ(a[k].display_orig, b[k].display_orig) << k;
        EXPECT_EQ(a[k].display_new, b[k].display_new) << k;
        EXPECT_EQ(a[k].new_path, b[k].new_path) << k;
        EXPECT_EQ(a[k].code, b[k].code) << k;
        EXPECT_EQ(a[k].status_text, b[k].status_text) << k;
        EXPECT_EQ(a[k].group_count, b[k].group_count) << k;
    }
}

}  // namespace

using previewfix::interleaved_order;
using previewfix::interleaved_root_order;
using previewfix::make_interleaved_tree;

TEST(ScanDirectory, RootFilesAmongSubfoldersComeInTheOrderOfTheirShownNames)
{
    QTemporaryDir dir;
    make_interleaved_tree(dir.path());
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // The full scan and the piecewise scan must both match the fixture's recursive order; the
    // non-recursive scan must match its root-only order.
    EXPECT_EQ(shown_names(engine.scan_directory(dir.path(), {".pdf"}, false, true)), interleaved_order());
    EXPECT_EQ(shown_names(scan_in_pieces(engine, dir.path(), true).items), interleaved_order());
    EXPECT_EQ(shown_names(engine.scan_directory(dir.path(), {".pdf"}, false, false)), interleaved_root_order());
}

// Handed over piece by piece, a scan gives the same items in the same order as
// at once, and its first pieces before its last files are made: in folder
// order, out of it (root files among the subfolders), and with names that are
// not UTF-8 (shown alike, so a folder's shown names leave the order of its names).
TEST(ScanDirectory, PiecesGiveTheSameItemsAsTheyAreMade)
{
    QTemporaryDir in_order, interleaved, raw;
    make_tree(in_order);
    make_interleaved_tree(interleaved.path());
    make_interleaved_tree(raw.path());
    // These names are given as raw bytes. native::decode turns them into QString paths, and
    // write_native_file creates them on disk.
    for (const char *name : {"b/a\x80.pdf", "b/a\xef\xbc\xa1.pdf", "b/\x81.pdf", "a\xff/01.pdf"})
        testutil::write_native_file(raw.path() + u'/' + native::decode(QByteArray(name)), "");
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    for (const QTemporaryDir *dir : {&in_order, &interleaved, &raw}) {
        for (const bool recursive : {true, false}) {
            SCOPED_TRACE(s(dir->path()) + (recursive ? " -r" : ""));
            const PieceScan scan = scan_in_pieces(engine, dir->path(), recursive);
            expect_same_items(scan.items, engine.scan_directory(dir->path(), {".pdf"}, false, recursive));
            // Exactly one progress step is reported per item handed over.
            EXPECT_EQ(scan.steps, scan.items.size());
            if (recursive) {
                // Only the recursive scans are required to arrive in more than one piece, with the
                // first piece before the last step.
                EXPECT_GT(scan.pieces, 1u);
                EXPECT_LT(scan.steps_before_first_piece, scan.steps);
            }
        }
    }
}
