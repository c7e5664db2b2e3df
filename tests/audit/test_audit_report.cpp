// The audit report: its text line by line, and how it is written to a file.

#include "audit/audit_report.h"
#include "support/helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds an AuditResult for the report tests. The folder path is derived as
// "/unit/<cell>/<folder>", and the result counts as compliant exactly when the message list is
// empty. So a result with no messages but a non-zero fixable count is compliant yet still adds to
// the fixable total.
AuditResult result(const QString &cell, const QString &folder, int files, const QStringList &messages, int fixable = 0)
{
    AuditResult r;
    r.chibo_name = cell;
    r.folder_name = folder;
    r.folder_path = "/unit/" + cell + "/" + folder;
    r.total_files = files;
    r.missing_details = messages;
    r.is_compliant = messages.isEmpty();
    r.fixable_count = fixable;
    return r;
}

// The root is padded with spaces, and the expected header shows it trimmed. The timestamp
// 2024-03-09 07:05:02 appears in the header as "07:05:02 09/03/2024" and in the file name as
// "20240309_070502".
const AuditReportContext kContext{"  /data/Đảng bộ A  ", UnitModel::CHIBO, QDateTime({2024, 3, 9}, {7, 5, 2})};

TEST(AuditReport, ListsTheTotalsAndEveryFolderThatNeedsWork)
{
    // Two of the three results carry messages, so the totals read 3 checked, 1 compliant and 2
    // needing work. The fixable total is 3 + 1 + 0 = 4, so the compliant folder's fixable count is
    // summed as well.
    const std::vector<AuditResult> results{
        result("Chi bộ 1", "012345678901_A", 4, {"Thiếu [02] 02.Don", "⚡ Cảnh báo: nặng"}, 3),
        result("Chi bộ 1", "098765432109_B", 2, {}, 1),
        result("", "111111111111_C", 0, {"Thiếu [01] 01.Ly_lich"}),
    };
    const QString rule(50, u'=');
    // Only non-compliant folders are listed, numbered 1 and 2 while the compliant one is skipped.
    // Each message is indented with "   - " and followed by a blank line. The empty cell name of
    // the third result is printed as "[Chi bộ cơ sở]".
    const QStringList expected{
        rule,
        " BÁO CÁO KIỂM TRA TỔNG QUAN HỒ SƠ ĐẢNG VIÊN ALL-IN-ONE (7402)",
        " Thời gian: 07:05:02 09/03/2024",
        " Thư mục rà soát: /data/Đảng bộ A",
        " Mô hình đơn vị: Chi bộ cơ sở (2 cấp)",
        rule,
        "Tổng số hồ sơ kiểm tra: 3",
        "Số hồ sơ ĐẠT CHUẨN ĐỦ: 1",
        "Số hồ sơ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI: 2",
        "Số lỗi sẵn sàng tự động sửa 1-Click: 4",
        QString(50, u'-'),
        "",
        "DANH SÁCH CHI TIẾT HỒ SƠ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI:",
        "1. [Chi bộ 1] Hồ sơ: 012345678901_A (Tổng số 4 tệp)",
        "   - Thiếu [02] 02.Don",
        "   - ⚡ Cảnh báo: nặng",
        "",
        "2. [Chi bộ cơ sở] Hồ sơ: 111111111111_C (Tổng số 0 tệp)",
        "   - Thiếu [01] 01.Ly_lich",
        "",
    };
    // Splitting on '\n' compares the text line by line. The final "" in the expected list means
    // the text ends with a newline.
    EXPECT_EQ(generate_audit_report_text(results, kContext).split(u'\n'), expected);
}

TEST(AuditReport, EmptyAndAllCompliantUnits)
{
    // With no results there is no header at all, only this one sentence.
    EXPECT_EQ(generate_audit_report_text({}, kContext), "Chưa có dữ liệu rà soát.");

    const QString text = generate_audit_report_text({result("Chi bộ 1", "012345678901_A", 3, {})}, kContext);
    // When every folder is compliant, the list heading is followed by a single closing line, with
    // no trailing newline.
    EXPECT_TRUE(text.endsWith("DANH SÁCH CHI TIẾT HỒ SƠ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI:\n"
                              "🎉 Tất cả các hồ sơ đều đầy đủ theo quy định!"))
        << text.toStdString();

    const struct {
        UnitModel unit_type;
        QString label;
    } models[] = {{UnitModel::DANGBO, "Đảng bộ (3 cấp)"},
                  {UnitModel::CHIBO, "Chi bộ cơ sở (2 cấp)"},
                  {UnitModel::DANGVIEN, "Từng Đảng viên (1 cấp)"}};
    for (const auto &m : models)
        EXPECT_EQ(unit_model_label(m.unit_type), m.label);
    // The file name carries the timestamp as yyyyMMdd_HHmmss, so 07:05:02 on 09/03/2024 gives
    // 20240309_070502.
    EXPECT_EQ(default_report_file_name(kContext.when), "Bao_Cao_Kiem_Tra_Velmoran_20240309_070502.txt");
}

TEST(AuditReport, WritesUtf8WithoutMarkAndReplacesOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    // The old content is longer than the new text. Byte equality below proves that no tail of the
    // old file survives the write.
    testutil::write_file(path, std::string("older, longer report text"));
    const QString text = "Hồ sơ: <A & B>\nDòng 2";
    ASSERT_TRUE(write_audit_report(path, text));
    // toUtf8() adds no byte-order mark, so exact equality shows none was written. The characters
    // '<', '&' and '>' are stored unchanged.
    EXPECT_EQ(testutil::read_file(path), text.toUtf8());
    // QDir::Hidden is included so that a dot-named temporary file would also be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";

    const QString target = dir.filePath("target.txt");
    testutil::write_file(target, std::string("kept"));
    const QString link = dir.filePath("link.txt");
    // A write through a symlink must fail without touching the link's target and without replacing
    // the link itself.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(write_audit_report(link, text));
    EXPECT_EQ(testutil::read_file(target), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // fsafe::Result converts to false on failure and carries a non-empty error, here for a path
    // that is a directory.
    const fsafe::Result into_folder = write_audit_report(dir.path(), text);
    EXPECT_FALSE(into_folder);
    EXPECT_FALSE(into_folder.error.isEmpty());
    // A path whose parent folder does not exist also fails.
    EXPECT_FALSE(write_audit_report(dir.filePath("missing/report.txt"), text));
}

}  // namespace
