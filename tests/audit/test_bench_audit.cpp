// velmoran-bench audit on a generated unit: the figures, --fix and bad arguments.

#include "support/helpers.h"
#include "support/member_fixtures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Runs the bench binary's "audit" command with the given home folder, which is where the saved
// exclusions of the later test are placed. The exit code is checked and stdout and stderr are
// printed on a mismatch. Parsing with exceptions disabled yields a discarded value instead of
// throwing when the output is not JSON.
nlohmann::json run_bench(const QStringList &args, const QString &home, int expected_exit)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), QStringList{"audit"} + args, home);
    EXPECT_EQ(r.exit_code, expected_exit) << r.out.toStdString() << r.err.toStdString();
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

TEST(BenchAudit, ReportsTheUnitAndFixesIt)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("unit");
    memberfix::write_unit(root);

    // The audit centre's defaults: 18 codes, no portrait test.
    const nlohmann::json before = run_bench({root}, dir.path(), 0);
    // For the generated unit the bench reports 4 members, none compliant, 5 fixable, one invalid
    // folder name and one duplicate group.
    EXPECT_EQ(before.value("members", -1), 4);
    EXPECT_EQ(before.value("compliant", -1), 0);
    EXPECT_EQ(before.value("fixable", -1), 5);
    EXPECT_EQ(before.value("invalid_names", -1), 1);
    EXPECT_EQ(before.value("duplicates", -1), 1);
    EXPECT_EQ(before.value("fixed", -1), 0);
    EXPECT_GE(before.value("seconds", -1.0), 0.0);

    // Auditing only the second cell with the size limit set to 0 finds its 2 members and no fixes.
    // It also finds no duplicates, because the duplicated number is shared with a folder in the
    // other cell.
    const nlohmann::json cell = run_bench({root + "/" + memberfix::CELL_2, "--model", "CHIBO", "--max-mb", "0"},
                                          dir.path(), 0);
    EXPECT_EQ(cell.value("members", -1), 2);
    EXPECT_EQ(cell.value("fixable", -1), 0);
    EXPECT_EQ(cell.value("duplicates", -1), 0);

    // After --fix the bench reports 5 fixed and 0 still fixable, while the member count stays at
    // 4.
    const nlohmann::json fixed = run_bench({root, "--fix"}, dir.path(), 0);
    EXPECT_EQ(fixed.value("fixed", -1), 5);
    EXPECT_EQ(fixed.value("fixable", -1), 0);
    EXPECT_EQ(fixed.value("members", -1), 4);
}

TEST(BenchAudit, TakesTheSavedNamingExclusionsAsTheAuditCentre)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("unit");
    memberfix::write_unit(root);
    // The user excluded codes 01 and 02 from the standard-name test: the
    // misnamed scans coded 01 and 02 are no longer fixable, as in the audit centre.
    testutil::write_file(dir.filePath(".config/Velmoran/BatchRenameExclusions.conf"),
                         std::string("[General]\nexcluded_codes=\"01,02\"\n"));
    // The quoted comma list counts as 2 excluded codes, and excluding them lowers the fixable
    // count from 5 to 2.
    const nlohmann::json audited = run_bench({root}, dir.path(), 0);
    EXPECT_EQ(audited.value("excluded_codes", -1), 2);
    EXPECT_EQ(audited.value("fixable", -1), 2);
}

TEST(BenchAudit, PortraitTestAndReport)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("unit");
    memberfix::write_unit(root);
    const QString report = dir.filePath("report.txt");

    // The portrait test adds the PNG and the BMP to convert.
    const nlohmann::json audited = run_bench({root, "--jpg", "--report", report}, dir.path(), 0);
    // With the portrait test the fixable count rises from the default 5 to 7.
    EXPECT_EQ(audited.value("fixable", -1), 7);
    const QStringList lines = QString::fromUtf8(testutil::read_file(report)).split(u'\n');
    ASSERT_GT(lines.size(), 13);
    EXPECT_EQ(lines[0], QString(50, u'='));
    EXPECT_EQ(lines[3], " Thư mục rà soát: " + root);
    // Without --model the report labels the unit with the three-level model.
    EXPECT_EQ(lines[4], " Mô hình đơn vị: Đảng bộ (3 cấp)");
    EXPECT_EQ(lines.mid(6, 4), QStringList({"Tổng số hồ sơ kiểm tra: 4", "Số hồ sơ ĐẠT CHUẨN ĐỦ: 0",
                                            "Số hồ sơ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI: 4",
                                            "Số lỗi sẵn sàng tự động sửa 1-Click: 7"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("   - Thiếu tệp ảnh chân dung định dạng (.jpg) bắt buộc (Không tìm thấy "
                                              "tệp ảnh nào)")));

    // A report path inside a missing folder makes the run exit with 1 and a JSON "error" field.
    EXPECT_TRUE(run_bench({root, "--report", dir.filePath("no/such/folder.txt")}, dir.path(), 1).contains("error"));
}

TEST(BenchAudit, BadArgumentsFail)
{
    QTemporaryDir dir;
    // A missing root, a non-numeric --max-mb and an unknown option each exit with 1 and an error.
    // Model words are matched by case, so "dangbo" gets the exact usage message.
    EXPECT_TRUE(run_bench({}, dir.path(), 1).contains("error"));
    EXPECT_TRUE(run_bench({dir.path(), "--max-mb", "abc"}, dir.path(), 1).contains("error"));
    EXPECT_TRUE(run_bench({dir.path(), "--what"}, dir.path(), 1).contains("error"));
    EXPECT_EQ(run_bench({dir.path(), "--model", "dangbo"}, dir.path(), 1).value("error", std::string()),
              "--model is DANGBO, CHIBO or DANGVIEN");
}

}  // namespace
