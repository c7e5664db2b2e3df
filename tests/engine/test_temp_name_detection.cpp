/*
 * Tests how stuck renames are found and settled. Names matching the temp or swap patterns are
 * collected from a folder tree into TempRenameRecord values, sorted by folder, sequence number and
 * time. The first pages of each PDF are then read to suggest a standard name, falling back to scan
 * order when no content rule matches. The Detection fixture writes one PDF under a temp name with
 * seq_idx 7 and runs the analysis on it. recover_temp_file then moves a file to a chosen name,
 * failing on a taken name or one outside the folder.
 */
#include "engine/temp_name_detection.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>

using testutil::write_file;

namespace {

using Pages = std::vector<std::vector<std::string>>;

// Splits fractional seconds into whole seconds and microseconds for both the access and
// modification times: 1700000000.25 becomes tv_sec 1700000000 and tv_usec 250000. The ASSERT only
// returns from this helper.
void set_mtime(const QString &path, double seconds)
{
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(seconds);
    tv[0].tv_usec = tv[1].tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv[0].tv_sec)) * 1e6);
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), tv), 0);
}

// Labels each record by the last part of its parent folder plus its file name, so cell/deep shows
// as "deep/...".
QStringList names(const std::vector<TempRenameRecord> &records)
{
    QStringList out;
    for (const auto &r : records)
        out << QDir(r.parent_dir).dirName() + "/" + r.filename;
    return out;
}

class Detection : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Fills only the path, the file name and seq_idx 7. That number is why the fallback text reads
    // "#7".
    TempRenameRecord record_for(const std::string &pdf, const QString &name = "__temp_rename_7_99.pdf")
    {
        const QString path = dir.path() + "/" + name;
        write_file(path, pdf);
        TempRenameRecord r;
        r.file_path = path;
        r.filename = name;
        r.seq_idx = 7;
        return r;
    }
    // With no RuleMap, only the built-in content rules and names apply.
    TempDetection detect(const Pages &pages, const RuleMap *rules = nullptr)
    {
        return analyze_and_detect_temp_file(record_for(make_unicode_text_pdf(pages)), rules);
    }
};

const QString kScanOrder7 = QStringLiteral("⏱️ Theo thứ tự scan (#7)");

}  // namespace

// The whole name must match: the prefix, two digit runs, and at most one non-empty extension, with
// case ignored. A leading "x", a trailing dot, a second extension, letters in a run or a single
// run all fail. A temp name never counts as a swap name.
TEST(TempRenamePattern, WholeNameWithDigitRunsAndAtMostOneExtension)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"__temp_rename_12_3456.pdf", true}, {"__TEMP_RENAME_12_3456.PDF", true},
        {"__temp_rename_12_3456", true},     {"__temp_rename_0_1.jpg", true},
        {"__temp_rename_12_3456.pdf.bak", false}, {"__temp_rename_ab_3456.pdf", false},
        {"__temp_rename_12_x.pdf", false},   {"x__temp_rename_12_3456.pdf", false},
        {"__temp_rename_12_3456.", false},   {"__temp_rename_12.pdf", false},
    };
    for (const auto &[name, ok] : cases)
        EXPECT_EQ(is_temp_rename_name(name), ok) << name.toStdString();
    const std::vector<std::pair<QString, bool>> swaps = {
        {"__velmoran_swp_0_4242.pdf", true}, {"__velmoran_swp_12_1", true},  {"__velmoran_swp_1_2.pdf.x", false},
        {"__velmoran_swp_a_2.pdf", false},   {"__temp_rename_1_2.pdf", false},
    };
    for (const auto &[name, ok] : swaps)
        EXPECT_EQ(is_swap_name(name), ok) << name.toStdString();
}

// Below 1024 the size is whole bytes. Below 1048576 it is KB with one decimal, so 1048575 rounds
// to "1024.0 KB". From there it is MB with two decimals: 5505024 / 1048576 = 5.25. Time 0 gives an
// empty string, and 00:30 prints as 12:30 AM.
TEST(TempRenameText, BytesAndAccents)
{
    const std::vector<std::pair<qint64, QString>> sizes = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
        {1048576, "1.00 MB"}, {5505024, "5.25 MB"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(format_bytes_human(bytes), text) << bytes;
    EXPECT_EQ(remove_vietnamese_accents_upper(""), "");
    EXPECT_EQ(remove_vietnamese_accents_upper("Lý lịch người xin vào Đảng đây"), "LY LICH NGUOI XIN VAO DANG DAY");
    EXPECT_EQ(format_mtime_12h(0), "");
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(15, 7));
    EXPECT_EQ(format_mtime_12h(static_cast<double>(afternoon.toSecsSinceEpoch())), "05/03/2024 03:07 PM");
    const QDateTime midnight(QDate(2024, 12, 25), QTime(0, 30));
    EXPECT_EQ(format_mtime_12h(static_cast<double>(midnight.toSecsSinceEpoch())), "25/12/2024 12:30 AM");
}

// Only names matching the temp pattern are picked up, at any depth, while the standard PDF and the
// ".bak" file are left out. The record takes sequence and pid from the digit runs, keeps the
// extension's case, and starts with no suggestion and the SCAN_ORDER kind.
TEST(TempRenameScan, FindsQualifyingFilesBelowTheRootWithTheirRecord)
{
    QTemporaryDir dir;
    const QString member = dir.path() + "/001_Nguyen Van A";
    write_file(member + "/__TEMP_RENAME_12_3456.PDF", QByteArray(2048, 'x'));
    write_file(member + "/__temp_rename_3_77", QByteArray("abc"));
    write_file(member + "/01.Ly_lich.pdf", QByteArray("x"));
    write_file(member + "/__temp_rename_1_2.pdf.bak", QByteArray("x"));
    write_file(dir.path() + "/cell/deep/__temp_rename_5_1.pdf", QByteArray("x"));
    set_mtime(member + "/__TEMP_RENAME_12_3456.PDF", 1700000000.25);

    const auto records = scan_for_temp_renames(dir.path());
    ASSERT_EQ(names(records), QStringList({"001_Nguyen Van A/__temp_rename_3_77",
                                           "001_Nguyen Van A/__TEMP_RENAME_12_3456.PDF",
                                           "deep/__temp_rename_5_1.pdf"}));
    const TempRenameRecord &r = records[1];
    EXPECT_EQ(r.file_path, member + "/__TEMP_RENAME_12_3456.PDF");
    EXPECT_EQ(r.folder, "001_Nguyen Van A");
    EXPECT_EQ(r.parent_dir, member);
    EXPECT_EQ(r.seq_idx, 12);
    EXPECT_EQ(r.pid, 3456);
    EXPECT_EQ(r.ext, ".PDF");
    EXPECT_EQ(r.size_bytes, 2048);
    EXPECT_EQ(r.size_str, "2.0 KB");
    EXPECT_DOUBLE_EQ(r.mtime_epoch, 1700000000.25);
    EXPECT_EQ(r.mtime_str, format_mtime_12h(1700000000.25));
    EXPECT_EQ(r.suggested_name, "");
    EXPECT_EQ(r.detection_method, "");
    EXPECT_EQ(r.method_type, "SCAN_ORDER");
    // The file with no extension is recorded as ".pdf", and its 3 bytes print as "3 B".
    EXPECT_EQ(records[0].ext, ".pdf");
    EXPECT_EQ(records[0].size_str, "3 B");
}

// Sorting goes by folder, then by sequence compared as a number, so 2 comes before 10. Ties go by
// modification time ascending (1000, 2000, 3000 gives _9, _5, _1), whatever the pid.
TEST(TempRenameScan, SortsByFolderThenNumberThenTime)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/A", b = dir.path() + "/B";
    write_file(b + "/__temp_rename_1_1.pdf", QByteArray("x"));
    write_file(a + "/__temp_rename_10_1.pdf", QByteArray("x"));
    write_file(a + "/__temp_rename_2_1.pdf", QByteArray("x"));
    write_file(a + "/__temp_rename_2_9.pdf", QByteArray("x"));
    write_file(a + "/__temp_rename_2_5.pdf", QByteArray("x"));
    set_mtime(a + "/__temp_rename_2_1.pdf", 3000);
    set_mtime(a + "/__temp_rename_2_9.pdf", 1000);
    set_mtime(a + "/__temp_rename_2_5.pdf", 2000);

    EXPECT_EQ(names(scan_for_temp_renames(dir.path())),
              QStringList({"A/__temp_rename_2_9.pdf", "A/__temp_rename_2_5.pdf", "A/__temp_rename_2_1.pdf",
                           "A/__temp_rename_10_1.pdf", "B/__temp_rename_1_1.pdf"}));
}

// No journal, or one that cannot be read: a FIFO (never opened, it would
// block), a folder, broken JSON.
TEST(TempRenameScan, SwapNameWithoutAJournalEntryIsGuessedFromItsPages)
{
    // For each journal state the swap file is still found, with no journal name and with sequence
    // and pid taken from its own name. Its pages still yield a content match.
    for (const char *journal : {"none", "fifo", "folder", "broken"}) {
        SCOPED_TRACE(journal);
        testutil::TempHome home;
        const QString path = home.path() + "/.velmoran_activity/pending_rename_journal.json";
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (std::string(journal) == "fifo")
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (std::string(journal) == "folder")
            ASSERT_TRUE(QDir().mkpath(path));
        else if (std::string(journal) == "broken")
            write_file(path, QByteArray("{\"swap_names\": [{\"folder\": "));
        QTemporaryDir dir;
        write_file(dir.path() + "/__velmoran_swp_3_77.pdf", make_unicode_text_pdf({{"GIẤY KHEN cho đồng chí"}}));
        const auto records = scan_for_temp_renames(dir.path());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].swap_name);
        EXPECT_EQ(records[0].journal_name, "");
        EXPECT_EQ(records[0].seq_idx, 3);
        EXPECT_EQ(records[0].pid, 77);
        const TempDetection d = analyze_and_detect_temp_file(records[0]);
        EXPECT_EQ(d.suggested_name, "86.Bang_khen_khen_thuong.pdf");
        EXPECT_EQ(d.method_type, "CONTENT_MATCH");
    }
}

// An empty or missing root yields nothing. The link to real is not followed, so its file appears
// once.
TEST(TempRenameScan, EmptyOrMissingRootGivesNothingAndFolderLinksAreNotFollowed)
{
    QTemporaryDir dir;
    EXPECT_TRUE(scan_for_temp_renames("").empty());
    EXPECT_TRUE(scan_for_temp_renames(dir.path() + "/missing").empty());
    write_file(dir.path() + "/real/__temp_rename_1_1.pdf", QByteArray("x"));
    ASSERT_TRUE(QFile::link(dir.path() + "/real", dir.path() + "/link"));
    EXPECT_EQ(names(scan_for_temp_renames(dir.path())), QStringList({"real/__temp_rename_1_1.pdf"}));
}

// Content rules are tried in order and the first hit wins, so 02 beats 03. The 37 phrase may span
// a line break, but the two parts of 05 must share one line. Text on page two counts.
TEST_F(Detection, ContentRulesInOrder)
{
    struct Case {
        const char *label;
        Pages pages;
        QString name;
        QString code;
    };
    const std::vector<Case> cases = {
        {"bang khen", {{"CỘNG HÒA XÃ HỘI CHỦ NGHĨA VIỆT NAM", "GIẤY KHEN"}}, "86.Bang_khen_khen_thuong.pdf", "86"},
        {"rule 2 before rule 3", {{"PHIẾU ĐẢNG VIÊN", "LÝ LỊCH ĐẢNG VIÊN"}}, "02.Ly_lich_dang_vien.pdf", "02"},
        {"words split over lines", {{"Mẫu 1 ĐƠN XIN", "VÀO ĐẢNG của tôi"}}, "37.Don_xin_vao_Dang.pdf", "37"},
        {"dot-star within a line", {{"QUYẾT ĐỊNH về việc KẾT NẠP ĐẢNG VIÊN"}}, "05.QD_ket_nap_dang_vien.pdf", "05"},
        {"second page counts", {{"Trang bìa hồ sơ số một"}, {"ĐƠN XIN VÀO ĐẢNG"}}, "37.Don_xin_vao_Dang.pdf", "37"},
        {"alternative group", {{"GIẤY CHỨNG NHẬN học lớp bồi dưỡng NHẬN THỨC VỀ ĐẢNG"}},
         "38.GCN_hoc_lop_nhan_thuc_ve_Dang.pdf", "38"},
    };
    for (const Case &c : cases) {
        const TempDetection d = detect(c.pages);
        EXPECT_EQ(d.suggested_name, c.name) << c.label;
        EXPECT_EQ(d.detection_method, "🎯 Khớp nội dung (" + c.code + ")") << c.label;
        EXPECT_EQ(d.method_type, "CONTENT_MATCH") << c.label;
    }
}

// Each input must fall back to scan order. The 05 parts sit on separate lines, and page three is
// not read. A page may have no text layer, the bytes may not be a PDF, or the file may be empty.
// The padded line is 21 characters long yet fails, so the count is taken after trimming: its 15
// characters fall short.
TEST_F(Detection, FallsBackToScanOrder)
{
    PdfBuilder no_text;
    no_text.add_page(595, 842, "0 0 1 rg 10 10 100 100 re f");
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"title and phrase on two lines", make_unicode_text_pdf({{"QUYẾT ĐỊNH", "KẾT NẠP ĐẢNG VIÊN mới"}})},
        {"fifteen characters", make_unicode_text_pdf({{"   GIAY KHEN 12345   "}})},
        {"no text layer", no_text.build()},
        {"third page ignored", make_unicode_text_pdf({{"trang mot khong co gi"}, {"trang hai"}, {"GIẤY KHEN"}})},
        {"not a pdf", std::string("this is not a PDF document at all")},
        {"empty file", std::string()},
    };
    for (const auto &[label, bytes] : cases) {
        const TempDetection d = analyze_and_detect_temp_file(record_for(bytes));
        EXPECT_EQ(d.suggested_name, "") << label;
        EXPECT_EQ(d.detection_method, kScanOrder7) << label;
        EXPECT_EQ(d.method_type, "SCAN_ORDER") << label;
    }
}

// Sixteen trimmed characters are enough to match. A name with no extension is still read, and
// ".pdf" is added to the suggestion.
TEST_F(Detection, SixteenCharactersAreEnoughAndNamesWithoutExtensionOpen)
{
    const TempDetection d =
        analyze_and_detect_temp_file(record_for(make_unicode_text_pdf({{"GIAY KHEN 123456"}}), "__temp_rename_7_99"));
    EXPECT_EQ(d.suggested_name, "86.Bang_khen_khen_thuong.pdf");
}

// A missing file keeps its own name as the suggestion, with the ERROR kind.
TEST_F(Detection, MissingFileIsAnError)
{
    TempRenameRecord r;
    r.file_path = dir.path() + "/__temp_rename_1_2.pdf";
    r.filename = "__temp_rename_1_2.pdf";
    const TempDetection d = analyze_and_detect_temp_file(r);
    EXPECT_EQ(d.suggested_name, r.filename);
    EXPECT_EQ(d.detection_method, "Tệp không tồn tại");
    EXPECT_EQ(d.method_type, "ERROR");
}

// A matched code's template in the RuleMap replaces the built-in name. ".pdf" is appended unless
// the template already ends in it, case ignored. Code 03 is not in the map, so its built-in name
// is used.
TEST_F(Detection, RuleMapTemplateWinsWithPdfAdded)
{
    const RuleMap rules{{"37", "37.Don_xin_ket_nap"}, {"86", "86.Khen_thuong.PDF"}};
    EXPECT_EQ(detect({{"ĐƠN XIN VÀO ĐẢNG"}}, &rules).suggested_name, "37.Don_xin_ket_nap.pdf");
    EXPECT_EQ(detect({{"GIẤY KHEN cho đồng chí"}}, &rules).suggested_name, "86.Khen_thuong.PDF");
    EXPECT_EQ(detect({{"PHIẾU ĐẢNG VIÊN của tôi"}}, &rules).suggested_name, "03.Phieu_dang_vien.pdf");
}

// Each way a recovery ends carries its kind: renamed, a taken name (both files
// kept), a name that would leave the folder.
TEST(TempRenameRecover, EachEndCarriesItsKind)
{
    QTemporaryDir dir;
    const QString stuck = dir.filePath("__temp_rename_1_2.pdf"), other = dir.filePath("__temp_rename_2_2.pdf");
    write_file(stuck, QByteArray("stuck"));
    write_file(other, QByteArray("other"));
    write_file(dir.filePath("37.Don.pdf"), QByteArray("standard"));
    // The cases run in order on one folder. The taken 37 name fails and both files stay.
    // "../out.pdf" would leave the folder. The move to 38 succeeds, after which 38 is taken for
    // the other file. The error text is empty only on success.
    const struct {
        QString source, name;
        bool ok;
        ErrorCode code;
    } cases[] = {{stuck, "37.Don.pdf", false, ErrorCode::NameTaken},
                 {stuck, "../out.pdf", false, ErrorCode::BadInput},
                 {stuck, "38.Don.pdf", true, ErrorCode::None},
                 {other, "38.Don.pdf", false, ErrorCode::NameTaken}};
    for (const auto &c : cases) {
        const RecoverResult result = recover_temp_file(c.source, dir.path(), c.name);
        EXPECT_EQ(result.ok, c.ok) << c.name.toStdString();
        EXPECT_EQ(result.code, c.code) << c.name.toStdString();
        EXPECT_EQ(result.error.isEmpty(), c.ok) << c.name.toStdString();
    }
    // The stuck file is now 38.Don.pdf, the other file is kept, and 37.Don.pdf keeps its bytes.
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"37.Don.pdf", "38.Don.pdf", "__temp_rename_2_2.pdf"}));
    EXPECT_EQ(testutil::read_file(dir.filePath("38.Don.pdf")), QByteArray("stuck"));
    EXPECT_EQ(testutil::read_file(dir.filePath("37.Don.pdf")), QByteArray("standard"));
}
