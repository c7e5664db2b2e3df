// The quick fix's compressions: results that are kept or fail leave the
// source, owner-password originals, links to PDFs, and pages alike that stay
// pages of their own.

#include "engine/page_rotation.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/damaged_fixtures.h"
#include "support/protection_fixtures.h"
#include "support/quick_fix_fixture.h"
#include "support/scan_fixtures.h"

#include <random>
#include <sys/resource.h>
#include <unistd.h>

using namespace quickfix;

namespace {

TEST_F(QuickFixTest, CompressionsThatAreKeptOrFailLeaveTheSourceAndNoTemporary)
{
    const QString folder = dir_.filePath("012345678901_Le Van E");
    write_file(folder + "/01.pdf", pdf_with_pages({20000, 1200000}));
    FixtureOptions signed_options;
    signed_options.signature_field = true;
    write_file(folder + "/02.pdf", fixture_pdf({jpeg_page(padded_jpeg(300, 420, 1200000, 5), 300, 420, false)},
                                               signed_options));
    options_.checked_codes = {};
    options_.check_naming_compliance = false;
    const QByteArray first = read_file(folder + "/01.pdf");
    const QByteArray second = read_file(folder + "/02.pdf");
    AuditResult res = audit_folder(folder);
    ASSERT_EQ(res.fixable_count, 2);

    // A limit of 0 accepts no result; a signed PDF is not compressed.
    AuditOptions zero = options_;
    zero.max_pdf_size_mb = 0;
    AuditResult copy = res;
    const QuickFixOutcome kept = engine_.quick_fix_member_folder(copy, zero);
    EXPECT_EQ(kept.fixed_count, 0);
    EXPECT_EQ(kept.log_lines,
              (QStringList{"⚠️ Giữ nguyên file '01.pdf' (chưa đạt giới hạn trong mức chất lượng đã chọn)",
                           "⚠️ Giữ nguyên file '02.pdf' (chưa đạt giới hạn trong mức chất lượng đã chọn)"}));
    EXPECT_EQ(kept.unfixed_lines, kept.log_lines);
    EXPECT_EQ(read_file(folder + "/01.pdf"), first);
    EXPECT_EQ(read_file(folder + "/02.pdf"), second);
    EXPECT_EQ(list_dir(folder), (QStringList{"01.pdf", "02.pdf"}));
    EXPECT_EQ(copy.fixable_count, 0);   // audited with the limit off

    // A result that cannot be written ends the step; the source stays as it was.
    QuickFixOutcome failed;
    {
        // No file can be opened any more.
        const int lowest_free = ::dup(0);
        ::close(lowest_free);
        struct rlimit old_limit;
        ::getrlimit(RLIMIT_NOFILE, &old_limit);
        const struct rlimit none = {static_cast<rlim_t>(lowest_free), old_limit.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &none);
        AuditResult again = res;
        failed = engine_.quick_fix_member_folder(again, options_);
        ::setrlimit(RLIMIT_NOFILE, &old_limit);
    }
    ASSERT_EQ(failed.log_lines.size(), 2) << s(failed.log_lines.join('\n'));
    EXPECT_TRUE(failed.log_lines[0].startsWith("❌ Lỗi nén file PDF: Không tạo được tệp tạm")) << s(failed.log_lines[0]);
    EXPECT_EQ(failed.log_lines[1], "⚠️ Chưa nén file '02.pdf' (bước nén đã dừng vì lỗi trên)");
    EXPECT_EQ(failed.unfixed_lines, failed.log_lines);
    EXPECT_EQ(read_file(folder + "/01.pdf"), first);
    EXPECT_EQ(read_file(folder + "/02.pdf"), second);
    EXPECT_TRUE(temporaries(folder).isEmpty()) << s(temporaries(folder).join(','));

    // A temporary's name taken by another file: a free name beside it serves, the other stays.
    const QString taken = folder + QString("/__tmp_comp_%1_0.tmp.pdf").arg(::getpid());
    write_file(taken, QByteArray("not ours"));
    const QuickFixOutcome fixed = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(fixed.fixed_count, 1) << s(fixed.log_lines.join('\n'));
    EXPECT_EQ(read_file(taken), "not ours");
    EXPECT_EQ(read_file(folder + "/02.pdf"), second);
    EXPECT_EQ(list_dir(folder), (QStringList{"01.pdf", "02.pdf", QFileInfo(taken).fileName()}));
}

// A damaged PDF over the limit is kept and named as damaged, not as a
// compression that fell short of the limits.
TEST_F(QuickFixTest, DamagedPdfIsKeptAndNamedAsDamaged)
{
    const QString folder = dir_.filePath("012345678901_Le Van K");
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"01.pdf", damaged::picture_lost_pdf()},
        {"02.pdf", damaged::deep_page_pdf(3, 2)},
    };
    for (const auto &c : cases)
        write_file(folder + "/" + c.name, QByteArray::fromStdString(c.bytes));
    options_.checked_codes = {};
    options_.check_naming_compliance = false;
    options_.max_pdf_size_mb = 0.0001;   // both files are over it
    AuditResult res = audit_folder(folder);
    ASSERT_EQ(res.fixable_count, 2);

    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(out.fixed_count, 0);
    ASSERT_EQ(out.log_lines.size(), 2) << s(out.log_lines.join('\n'));
    for (int i = 0; i < 2; ++i) {
        const QString head = QStringLiteral("⚠️ Giữ nguyên file '%1' (file PDF bị hỏng hoặc không đọc được: ")
                                 .arg(QString::fromUtf8(cases[i].name));
        EXPECT_TRUE(out.log_lines[i].startsWith(head)) << s(out.log_lines[i]);
        EXPECT_TRUE(out.log_lines[i].endsWith(")")) << s(out.log_lines[i]);
        EXPECT_EQ(read_file(folder + "/" + cases[i].name).toStdString(), cases[i].bytes);
    }
    EXPECT_EQ(out.unfixed_lines, out.log_lines);
    EXPECT_TRUE(temporaries(folder).isEmpty()) << s(temporaries(folder).join(','));
}

// An owner-password original is replaced only by a copy as protected that
// reads back whole, and kept, with the reason, when its protection cannot be
// written as it is; a link to a PDF is passed over, with a line.
TEST_F(QuickFixTest, OwnerPasswordOriginalAndLinkedPdf)
{
    const QString folder = dir_.filePath("012345678901_Le Van H");
    std::mt19937 rng(7);
    std::string noise(1300000, ' ');   // printable noise: the page measures over 1 MiB
    for (char &ch : noise)
        ch = static_cast<char>('!' + rng() % 90);
    write_file(folder + "/01.pdf", testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}, {.comment = noise}));
    ASSERT_EQ(::symlink("01.pdf", QFile::encodeName(folder + "/02.pdf").constData()), 0);
    const std::string clear_strings = testutil::protected_with_clear_part(testutil::ClearPart::Strings, noise);
    write_file(folder + "/03.pdf", clear_strings);
    const std::string protection = testutil::protection_of(folder + "/01.pdf");
    ASSERT_NE(protection, "");

    const QuickFixOutcome out = fix_files_of(folder, 3);
    EXPECT_EQ(out.fixed_count, 1);
    ASSERT_EQ(out.log_lines.size(), 3) << s(out.log_lines.join('\n'));
    EXPECT_TRUE(out.log_lines[0].startsWith("⚡ Đã nén file '01.pdf' (")) << s(out.log_lines[0]);
    EXPECT_EQ(out.log_lines[1], "⚠️ Bỏ qua '02.pdf': là liên kết tượng trưng, không nén");
    // A protection that cannot be kept as it is: the original stays, and the line says why.
    EXPECT_EQ(out.log_lines[2], "⚠️ Giữ nguyên file '03.pdf' (Không giữ được mã hoá của tệp khi ghi lại: luồng và "
                                "chuỗi được mã hoá khác nhau)");
    EXPECT_EQ(read_file(folder + "/03.pdf").toStdString(), clear_strings);
    EXPECT_EQ(testutil::protection_of(folder + "/01.pdf"), protection);
    EXPECT_NO_THROW(mu::verify_pdf_file(folder + "/01.pdf", 2));
    EXPECT_EQ(testutil::page_labels(mu::page_text(mu::Document::open(s(folder + "/01.pdf")), 1, true)),
              std::vector<int>{2});
    EXPECT_TRUE(QFileInfo(folder + "/02.pdf").isSymLink());
    EXPECT_EQ(list_dir(folder), (QStringList{"01.pdf", "02.pdf", "03.pdf"}));
}

// Two pages alike (one scan drawn twice) over the page limit: the compressed
// file that replaces the original keeps two pages of their own, so turning
// the file turns each page once.
TEST_F(QuickFixTest, PagesAlikeStayPagesOfTheirOwn)
{
    const QString folder = dir_.filePath("012345678901_Le Van M");
    write_file(folder + "/01.pdf", scan_drawn_twice_pdf(1200000));

    const QuickFixOutcome out = fix_files_of(folder, 1);
    EXPECT_EQ(out.fixed_count, 1);
    ASSERT_EQ(out.log_lines.size(), 1);
    EXPECT_TRUE(out.log_lines[0].startsWith("⚡ Đã nén file '01.pdf' (")) << s(out.log_lines[0]);
    const QString fixed = folder + "/01.pdf";
    expect_compliant_pdf(fixed);
    EXPECT_NO_THROW(mu::verify_pdf_file(fixed, 2));
    EXPECT_EQ(mu::repeated_page(mu::Document::open(s(fixed))), std::nullopt);
    const RotationResult turn = rotate_pdf_upright(fixed, 90);
    EXPECT_TRUE(turn.ok) << s(turn.error);
    EXPECT_EQ(turn.angle, 90);
    const mu::Document turned = mu::Document::open(s(fixed));
    EXPECT_EQ(mu::page_rotation(turned, 0), 90);
    EXPECT_EQ(mu::page_rotation(turned, 1), 90);
    EXPECT_EQ(list_dir(folder), QStringList{"01.pdf"});
}

}  // namespace
