// Limits, texts, levels and the page report of the size-compliance engine.

#include "mupdf/mupdf_core.h"
#include "pdf/sizing/size_engine.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

namespace {

TEST(ComplianceTexts, LimitsAndFormatBytes)
{
    // MAX_20MB_BYTES must equal 20 × 1048576, so the 20 MB file limit is counted in binary
    // megabytes, and the page limit is exactly one such megabyte.
    EXPECT_EQ(MAX_20MB_BYTES, 20971520);
    EXPECT_EQ(MAX_PAGE_SIZE_BYTES, 1048576);
    // The per-page constant carries a 500 KB name but must hold the same value as
    // MAX_PAGE_SIZE_BYTES, so both names yield the 1 MB page limit.
    EXPECT_EQ(MAX_500KB_PER_PAGE_BYTES, MAX_PAGE_SIZE_BYTES);
    EXPECT_EQ(FILE_LIMIT_TEXT, QString("20 MB"));
    EXPECT_EQ(PAGE_LIMIT_TEXT, QString("1 MB"));

    // These rows sit on each side of the unit boundaries. 1023 stays in bytes and 1024 switches to
    // KB. 1126 / 1024 = 1.0996 prints as "1.1 KB". 1048575 is one byte short of a megabyte, so it
    // stays in KB and rounds to "1024.0 KB". From 1048576 upward the text uses MB with two
    // decimals, so 1572864 = 1.5 × 1048576 prints as "1.50 MB".
    const std::vector<std::pair<std::int64_t, const char *>> table = {
        {0, "0 B"},           {1023, "1023 B"},       {1024, "1.0 KB"},       {1126, "1.1 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {20971520, "20.00 MB"}, {1572864, "1.50 MB"},
        {5767168, "5.50 MB"}};
    // The byte count is streamed into each failure message so a failing row is easy to find.
    for (const auto &[bytes, text] : table)
        EXPECT_EQ(format_bytes(bytes), QString(text)) << bytes;
}

TEST(ComplianceLevels, ParsingAndAutomatic)
{
    // Values between 1 and 3 map to themselves. Out-of-range integers such as 7 and -1 fall back
    // to 2. Text is trimmed and case-folded, so " light " and " Strong " parse. Percent-style text
    // maps by its number: 25 gives 1, 75 gives 3, 50% gives 2. "AUTO" and the empty string also
    // give 2.
    const std::vector<std::pair<CompressionLevel, int>> table = {
        {1, 1},           {2, 2},         {3, 3},           {7, 2},          {-1, 2},         {"1", 1},
        {"level_1", 1},   {"LIGHT", 1},   {" light ", 1},   {"25", 1},       {"25%", 1},      {"3", 3},
        {"level_3", 3},   {" Strong ", 3}, {"75", 3},       {"75%", 3},      {"2", 2},        {"medium", 2},
        {"AUTO", 2},      {"", 2},        {"50%", 2}};
    // Both the text and the integer form of the level are streamed, because a CompressionLevel may
    // be built from either one.
    for (const auto &[level, expected] : table)
        EXPECT_EQ(sizing::_parse_compression_level(level), expected) << level.text().toStdString() << level.int_value();

    // Only a default-built level, the integer 0 and the exact lower-case text "auto" count as
    // automatic.
    EXPECT_TRUE(CompressionLevel().is_auto());
    EXPECT_TRUE(CompressionLevel(0).is_auto());
    EXPECT_TRUE(CompressionLevel("auto").is_auto());
    // Matching for is_auto is exact, unlike parsing. "AUTO" and " auto " still parse to level 2 in
    // the table above, but they are not reported as automatic.
    EXPECT_FALSE(CompressionLevel("AUTO").is_auto());
    EXPECT_FALSE(CompressionLevel(" auto ").is_auto());
    EXPECT_FALSE(CompressionLevel(2).is_auto());
}

// Pages whose measure is about content_bytes: random text does not deflate away.
std::string pages_of_sizes(const std::vector<int> &content_bytes)
{
    PdfBuilder pdf;
    // A fixed seed makes the filler bytes, and so every measured page size, the same on each run.
    std::mt19937 rng(3);
    for (int bytes : content_bytes) {
        // Starting the stream with "% " makes the whole line a PDF comment. The page therefore
        // carries bytes that count toward its size but draws nothing.
        std::string content = "% ";
        // Each character is '!' plus a value from 0 to 89, which stays in printable ASCII, so the
        // comment line never ends early.
        for (int i = 0; i < bytes; ++i)
            content += static_cast<char>('!' + rng() % 90);
        content += "\n";
        pdf.add_page(595, 842, content);
    }
    return pdf.build();
}

// With a limit of 5000, pages carrying 9000 filler bytes are over it and pages carrying 10 are
// not.
TEST(PageDetailsReport, ListsEveryPageOver)
{
    QTemporaryDir dir;
    struct Case {
        std::vector<int> sizes;
        std::vector<int> over;
    };
    // The first two cases have seven and six pages over the limit, which checks that the list is
    // not cut short at some count. The third checks that pages under the limit between over pages
    // are skipped. Page numbers in over_pages are 1-based.
    const std::vector<Case> cases = {
        {{9000, 9000, 9000, 9000, 9000, 9000, 9000, 10, 10, 10}, {1, 2, 3, 4, 5, 6, 7}},
        {{9000, 9000, 9000, 9000, 9000, 9000, 10, 10}, {1, 2, 3, 4, 5, 6}},
        {{10, 9000, 10, 9000}, {2, 4}},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("f.pdf");
        testutil::write_file(path, pages_of_sizes(c.sizes));
        // The second argument is the page limit in bytes; here it replaces the default with 5000.
        const PageDetails d = get_pdf_page_details(path, 5000);
        EXPECT_TRUE(d.valid);
        EXPECT_TRUE(d.has_over_page);
        EXPECT_EQ(d.total_pages, static_cast<int>(c.sizes.size()));
        EXPECT_EQ(d.over_pages, c.over);
        // A readable file gets no summary text even when pages are over the limit; the summary is
        // only filled for errors.
        EXPECT_TRUE(d.summary_str.isEmpty());
    }
}

// The content sizes 3000, 200 and 1500 are chosen so the measured pages must come out in the order
// page 1 > page 3 > page 2.
TEST(PageDetailsReport, LimitIsInclusiveAndTheLargestIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.pdf");
    testutil::write_file(path, pages_of_sizes({3000, 200, 1500}));
    const PageDetails all = get_pdf_page_details(path);
    ASSERT_TRUE(all.valid);
    ASSERT_EQ(all.page_sizes.size(), 3u);
    EXPECT_GT(all.page_sizes[0], all.page_sizes[2]);
    EXPECT_GT(all.page_sizes[2], all.page_sizes[1]);
    // max_page_size must be the largest entry, which here is page 1 and not the last page
    // measured.
    EXPECT_EQ(all.max_page_size, all.page_sizes[0]);
    EXPECT_FALSE(all.has_over_page);
    EXPECT_TRUE(all.over_pages.empty());
    EXPECT_TRUE(all.summary_str.isEmpty());

    // A page whose size equals the limit is not over it, so the comparison is strictly
    // greater-than.
    const PageDetails at = get_pdf_page_details(path, all.page_sizes[0]);
    EXPECT_FALSE(at.has_over_page);
    // One byte less marks page 1 alone as over. Page 3 is smaller than page 1, so it stays under.
    const PageDetails below = get_pdf_page_details(path, all.page_sizes[0] - 1);
    EXPECT_EQ(below.over_pages, std::vector<int>{1});
    // The measured sizes do not depend on the limit that was passed in.
    EXPECT_EQ(below.page_sizes, all.page_sizes);
}

TEST(PageDetailsReport, ScanPagesCountTheirOwnImageOnly)
{
    QTemporaryDir dir;
    // The two images are padded to about 1.5 MB and 200 KB. Only the first is above the 1 MB page
    // limit.
    const std::string big = padded_jpeg(800, 1100, 1500000, 1);
    const std::string small = padded_jpeg(800, 1100, 200000, 2);
    FixturePage first = jpeg_page(big, 800, 1100, false);
    first.link_to = 1;   // a link to page 2 must not pull page 2 into page 1's measure
    first.note = true;
    FixturePage second = jpeg_page(small, 800, 1100, false);
    const QString path = dir.filePath("scan.pdf");
    testutil::write_file(path, fixture_pdf({first, second}));

    const PageDetails d = get_pdf_page_details(path);
    ASSERT_TRUE(d.valid) << d.summary_str.toStdString();
    ASSERT_EQ(d.page_sizes.size(), 2u);
    // Each page must measure its own image plus less than 3000 bytes of page overhead. If page 1
    // also counted page 2's image through the link, it would exceed this bound.
    EXPECT_GT(d.page_sizes[0], 1500000);
    EXPECT_LT(d.page_sizes[0], 1500000 + 3000);
    EXPECT_GT(d.page_sizes[1], 200000);
    EXPECT_LT(d.page_sizes[1], 200000 + 3000);
    // Only page 1 is over, so the 200 KB page stays under the limit even though page 1 carries a
    // link to it.
    EXPECT_EQ(d.over_pages, std::vector<int>{1});
}

// The two pages have the same text, and the second adds a note and a text field. The size
// difference can only come from the annotations.
TEST(PageDetailsReport, AnnotationsAreMeasuredWithTheirPage)
{
    QTemporaryDir dir;
    FixturePage plain;
    plain.text = "Trang";
    FixturePage annotated = plain;
    annotated.note = true;
    annotated.text_field = true;
    const QString path = dir.filePath("a.pdf");
    testutil::write_file(path, fixture_pdf({plain, annotated}));
    const PageDetails d = get_pdf_page_details(path);
    ASSERT_TRUE(d.valid);
    // The margin of 100 bytes requires the annotation objects to be counted in the page's own
    // measure, not just detected.
    EXPECT_GT(d.page_sizes[1], d.page_sizes[0] + 100);
}

// Two pages of which the second is a reference to nothing.
std::string null_kid_pdf()
{
    PdfBuilder b;
    // The page tree's object number is reserved before the page is added, because the page's
    // /Parent entry must name it before the tree itself is written.
    const int tree = b.reserve();
    const int page = b.add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 200 200] >>");
    // /Count 2 claims two kids, but object 99 is never added to the builder.
    b.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R 99 0 R] /Count 2 >>");
    // build_as_is takes the catalog as the root and writes the objects unchanged, so the dangling
    // kid reaches the reader.
    return b.build_as_is(b.add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>"));
}

// Every bad input must produce an invalid report with all counts and lists empty. It must also
// carry a summary beginning with a fixed text and an ErrorCode that tells apart missing paths,
// non-files, damaged data and protected files.
TEST(PageDetailsReport, BadInputGivesItsSummaryNeverACrash)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const std::string &bytes) {
        const QString p = dir.filePath(name);
        testutil::write_file(p, bytes);
        return p;
    };
    // A valid two-page PDF whose truncated copies are tested at the end.
    const std::string good = make_text_pdf({"A", "B"});
    const QString fifo = dir.filePath("pipe.pdf");
    // Opening a FIFO for reading blocks until a writer appears. This case can only finish if the
    // function checks the file type before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        const char *summary_start;
        ErrorCode code;
    };
    // An empty path is reported the same way as a missing file. The directory, FIFO and /dev/null
    // cases each name their own kind of non-regular file. Damaged-data cases may carry MuPDF's
    // detail text, so only the start of the summary is compared.
    const std::vector<Case> cases = {
        {QString(), "Tệp không tồn tại", ErrorCode::FileSystem},
        {dir.filePath("missing.pdf"), "Tệp không tồn tại", ErrorCode::FileSystem},
        // Something that is there but no file says what it is.
        {dir.path(), "Lỗi đọc trang: là một thư mục, không phải tệp thường", ErrorCode::NotAFile},
        {fifo, "Lỗi đọc trang: là một FIFO, không phải tệp thường", ErrorCode::NotAFile},
        {"/dev/null", "Lỗi đọc trang: là một thiết bị, không phải tệp thường", ErrorCode::NotAFile},
        // MuPDF's own text is the detail of what is wrong, and the page is named.
        {write("garbage.pdf", "%PDF-1.7\nnot a pdf\n"), "Lỗi đọc trang: dữ liệu hỏng hoặc không đọc được (chi tiết: ",
         ErrorCode::Damaged},
        {write("null_kid.pdf", null_kid_pdf()), "Lỗi đọc trang: trang 2: dữ liệu hỏng hoặc không đọc được (chi tiết: ",
         ErrorCode::Damaged},
        {write("zero.pdf", zero_page_pdf()), "Lỗi đọc trang: PDF không có trang", ErrorCode::Damaged},
        {write("junk.pdf", "GIF89a not a pdf at all"), "Lỗi đọc trang: ", ErrorCode::Damaged},
        {write("empty.pdf", ""), "Lỗi đọc trang: ", ErrorCode::Damaged},
        {write("locked.pdf", encrypted_pdf()), "Lỗi đọc trang: PDF được bảo vệ bằng mật khẩu", ErrorCode::BadInput},
    };
    for (const Case &c : cases) {
        const PageDetails d = get_pdf_page_details(c.path);
        EXPECT_FALSE(d.valid) << c.path.toStdString();
        // Each field is checked as well as valid, so no partial result from a failed read can
        // reach the caller.
        EXPECT_EQ(d.total_pages, 0);
        EXPECT_TRUE(d.page_sizes.empty());
        EXPECT_TRUE(d.over_pages.empty());
        EXPECT_EQ(d.max_page_size, 0);
        EXPECT_FALSE(d.has_over_page);
        EXPECT_TRUE(d.summary_str.startsWith(QString::fromUtf8(c.summary_start)))
            << c.path.toStdString() << ": " << d.summary_str.toStdString();
        EXPECT_EQ(d.code, c.code) << c.path.toStdString() << ": " << d.summary_str.toStdString();
    }

    // A truncated file is either repaired or refused, never a crash.
    for (std::size_t cut : {good.size() / 3, good.size() / 2, good.size() - 40}) {
        // The cuts drop a third, half, and the last 40 bytes of the valid file. MuPDF may repair
        // some of them, so either result is accepted as long as it is consistent.
        const PageDetails d = get_pdf_page_details(write("cut.pdf", good.substr(0, cut)));
        // A repaired file must still report at least one page. A refused one must use the same
        // summary prefix as the other read errors.
        if (d.valid) {
            EXPECT_GT(d.total_pages, 0);
        } else {
            EXPECT_TRUE(d.summary_str.startsWith(QStringLiteral("Lỗi đọc trang: "))) << d.summary_str.toStdString();
        }
    }
}

// The fixture option adds a signature field to the document. A plain text field is also a form
// widget but must not count as a signature.
TEST(SignatureField, EmptyFieldCountsAndUnreadableThrows)
{
    QTemporaryDir dir;
    FixturePage page;
    page.text = "Ky";
    FixtureOptions signed_options;
    signed_options.signature_field = true;
    const QString with = dir.filePath("with.pdf");
    const QString without = dir.filePath("without.pdf");
    testutil::write_file(with, fixture_pdf({page, page}, signed_options));
    FixturePage field_page = page;
    field_page.text_field = true;
    testutil::write_file(without, fixture_pdf({field_page}));
    EXPECT_TRUE(sizing::_has_signature_field(with));
    EXPECT_FALSE(sizing::_has_signature_field(without));
    // A path that cannot be opened throws instead of returning false, so callers cannot read a
    // failure as "not signed".
    EXPECT_ANY_THROW(sizing::_has_signature_field(dir.filePath("missing.pdf")));
}

// Page indexes here are 0-based. A page qualifies if it has words, an annotation or a form widget.
// Its image alone does not count.
TEST(ContentToPreserve, WordsAnnotationsAndWidgets)
{
    FixturePage scan = jpeg_page(padded_jpeg(200, 280, 5000), 200, 280, false);
    FixturePage text = scan;
    text.text = "Ho so dang vien";
    FixturePage note = scan;
    note.note = true;
    FixturePage field = scan;
    field.text_field = true;
    FixturePage blank;
    // Text of spaces alone produces no words, so this page must be treated like the image-only
    // scan at index 0.
    blank.text = "   ";
    mu::Document doc = mu::Document::open_bytes(fixture_pdf({scan, text, note, field, blank}));
    EXPECT_FALSE(sizing::_page_has_content_to_preserve(doc, 0));
    EXPECT_TRUE(sizing::_page_has_content_to_preserve(doc, 1));
    EXPECT_TRUE(sizing::_page_has_content_to_preserve(doc, 2));
    EXPECT_TRUE(sizing::_page_has_content_to_preserve(doc, 3));
    EXPECT_FALSE(sizing::_page_has_content_to_preserve(doc, 4));
}

}  // namespace
