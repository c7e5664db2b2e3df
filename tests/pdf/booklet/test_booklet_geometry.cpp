// Options, input checks, facts about an input and page geometry of the booklet engine.
#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using booklet::PdfEngineError;
using booklet::ProcessingOptions;
using booklet::OutputMode;
using booklet::Rect;
using booklet::ResolvedSplitMode;
namespace detail = booklet::detail;

// The message of the PdfEngineError fn throws, "" when it throws none.
std::string error_of(const std::function<void()> &fn)
{
    // Only PdfEngineError is caught here, so any other exception escapes and fails the calling
    // test instead of being compared as a message.
    try {
        fn();
    } catch (const PdfEngineError &e) {
        return e.what();
    }
    return "";
}

// One row of the validate() table: a label for failure output, a change applied to default
// options, and the expected message, where "" means validate() must not throw.
struct OptionCase {
    const char *name;
    std::function<void(ProcessingOptions &)> change;
    const char *message;
};

TEST(BookletOptions, ValidateChecksInOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The bounds 5 and 95 are inclusive, and NaN and infinity are refused with the same message. A
    // start or end given alone passes, and equal start and end passes. The lambdas use the comma
    // operator to set two fields in one statement.
    const std::vector<OptionCase> cases = {
        {"defaults", [](ProcessingOptions &) {}, ""},
        {"cut 5", [](ProcessingOptions &o) { o.cut_percent = 5; }, ""},
        {"cut 95", [](ProcessingOptions &o) { o.cut_percent = 95; }, ""},
        {"cut 4.9", [](ProcessingOptions &o) { o.cut_percent = 4.9; }, "cut_percent must be between 5 and 95."},
        {"cut 95.1", [](ProcessingOptions &o) { o.cut_percent = 95.1; }, "cut_percent must be between 5 and 95."},
        {"cut nan", [&](ProcessingOptions &o) { o.cut_percent = nan; }, "cut_percent must be between 5 and 95."},
        {"cut inf", [&](ProcessingOptions &o) { o.cut_percent = inf; }, "cut_percent must be between 5 and 95."},
        {"start 0", [](ProcessingOptions &o) { o.content_page_start = 0; },
         "Content page range values must be positive integers."},
        {"end -3", [](ProcessingOptions &o) { o.content_page_end = -3; },
         "Content page range values must be positive integers."},
        {"start > end", [](ProcessingOptions &o) { o.content_page_start = 3, o.content_page_end = 2; },
         "content_page_start cannot exceed content_page_end."},
        {"start alone", [](ProcessingOptions &o) { o.content_page_start = 3; }, ""},
        {"end alone", [](ProcessingOptions &o) { o.content_page_end = 1; }, ""},
        {"start = end", [](ProcessingOptions &o) { o.content_page_start = 2, o.content_page_end = 2; }, ""},
        {"first failure wins", [](ProcessingOptions &o) { o.cut_percent = 1, o.content_page_start = 0; },
         "cut_percent must be between 5 and 95."},
    };
    // Each case starts from a freshly default-built ProcessingOptions, so changes never leak
    // between rows.
    for (const OptionCase &c : cases) {
        ProcessingOptions o;
        c.change(o);
        // The "first failure wins" row sets both a bad cut and a bad start and expects only the
        // cut message, which shows cut_percent is checked before the page range.
        EXPECT_EQ(error_of([&] { o.validate(); }), c.message) << c.name;
    }
}

// Every word of every option type, and the refusal of any other text.
TEST(BookletOptions, WordsAndValues)
{
    using namespace booklet;
    // Checks one value in three directions: value to word, word to value through the
    // optional-returning lookup, and word to value through the throwing parser.
    const auto round_trip = [](auto value, const char *word) {
        using E = decltype(value);
        EXPECT_EQ(option_text(value), word);
        EXPECT_EQ(find_option<E>(word), value) << word;
        EXPECT_EQ(parse_option<E>(word), value) << word;
    };
    round_trip(SplitMode::Auto, "auto");
    round_trip(SplitMode::TopBottom, "top_bottom");
    round_trip(SplitMode::LeftRight, "left_right");
    // ResolvedSplitMode shares its words with SplitMode but has no "auto", which the refusal table
    // below confirms.
    round_trip(ResolvedSplitMode::TopBottom, "top_bottom");
    round_trip(ResolvedSplitMode::LeftRight, "left_right");
    round_trip(HalfOrder::LeftFirst, "left_first");
    round_trip(HalfOrder::RightFirst, "right_first");
    round_trip(RotationMode::Auto, "auto");
    round_trip(RotationMode::None, "none");
    round_trip(RotationMode::All, "all");
    round_trip(RotationMode::Even, "even");
    round_trip(RotationMode::Odd, "odd");
    round_trip(PostRotationMode::Auto, "auto");
    round_trip(PostRotationMode::None, "none");
    round_trip(PostRotationMode::Clockwise, "clockwise");
    round_trip(PostRotationMode::Counterclockwise, "counterclockwise");
    round_trip(PostRotationMode::Rotate180, "rotate_180");
    round_trip(OutputMode::PairedSpreads, "paired_spreads");
    round_trip(OutputMode::LandscapePairs, "landscape_pairs");
    round_trip(OutputMode::SinglePages, "single_pages");
    round_trip(CoverRotationMode::PreserveVisualOrientation, "preserve_visual_orientation");
    round_trip(CoverRotationMode::Rotate90Clockwise, "rotate_90_clockwise");
    round_trip(CoverRotationMode::Rotate90Counterclockwise, "rotate_90_counterclockwise");
    round_trip(CoverRotationMode::Rotate180, "rotate_180");

    // Words are compared exactly: no other case, no spaces, no empty text, no
    // word of another type.
    const struct {
        std::function<void()> parse;
        const char *message;
    } unknown[] = {
        {[] { parse_option<SplitMode>("Auto"); }, "Unsupported split_mode."},
        {[] { parse_option<SplitMode>("diagonal"); }, "Unsupported split_mode."},
        {[] { parse_option<ResolvedSplitMode>("auto"); }, "Unsupported resolved split mode."},
        {[] { parse_option<HalfOrder>("left"); }, "Unsupported half_order."},
        {[] { parse_option<RotationMode>("some"); }, "Unsupported rotation_mode."},
        {[] { parse_option<PostRotationMode>("cw"); }, "Unsupported post_rotation_mode."},
        {[] { parse_option<PostRotationMode>("clockwise "); }, "Unsupported post_rotation_mode."},
        {[] { parse_option<OutputMode>(""); }, "Unsupported output_mode."},
        {[] { parse_option<OutputMode>("left_first"); }, "Unsupported output_mode."},
        {[] { parse_option<CoverRotationMode>("rotate_90"); }, "Unsupported cover_rotation_mode."},
    };
    // Each refused word raises a message naming its own option type. Case, a trailing space, empty
    // text and a word of another type are all refused.
    for (const auto &u : unknown)
        EXPECT_EQ(error_of(u.parse), u.message);
    // find_option reports an unknown word as nullopt instead of throwing, and option_text gives ""
    // for a value outside the enum's members.
    EXPECT_EQ(find_option<OutputMode>("x"), std::nullopt);
    EXPECT_EQ(option_text(static_cast<OutputMode>(99)), "");
}

TEST(BookletOptions, DerivedValues)
{
    ProcessingOptions o;
    // The default split_ratio of 0.5 and the 37.5 to 0.375 case below show split_ratio is
    // cut_percent divided by 100.
    EXPECT_DOUBLE_EQ(o.split_ratio(), 0.5);
    // The default output mode and LandscapePairs count as paired output, and SinglePages does not.
    EXPECT_TRUE(o.paired_output());
    o.output_mode = OutputMode::LandscapePairs;
    EXPECT_TRUE(o.paired_output());
    o.output_mode = OutputMode::SinglePages;
    EXPECT_FALSE(o.paired_output());
    o.cut_percent = 37.5;
    EXPECT_DOUBLE_EQ(o.split_ratio(), 0.375);
}

TEST(BookletGeometry, SplitRectangles)
{
    // Rect holds two corners, x0 y0 x1 y1. For a 600 by 800 page at ratio 0.5, the split lies at y
    // = 800 * 0.5 = 400.
    auto [top, bottom] = booklet::calculate_split_rectangles(600, 800, ResolvedSplitMode::TopBottom, 0.5);
    EXPECT_EQ(top, (Rect{0, 0, 600, 400}));
    EXPECT_EQ(bottom, (Rect{0, 400, 600, 800}));
    // For LeftRight the ratio applies to the width: 1000 * 0.3 = 300 becomes the shared edge of
    // both halves.
    auto [left, right] = booklet::calculate_split_rectangles(1000, 700, ResolvedSplitMode::LeftRight, 0.3);
    EXPECT_EQ(left, (Rect{0, 0, 300, 700}));
    EXPECT_EQ(right, (Rect{300, 0, 1000, 700}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN rows fail on the first check even where a zero size would also fail, and the
    // positive-size check comes before the ratio check. Both 0 and 1 are refused, so the ratio
    // must lie strictly inside the interval.
    const struct {
        double w, h, ratio;
        ResolvedSplitMode mode;
        const char *message;
    } bad[] = {
        {nan, 800, 0.5, ResolvedSplitMode::TopBottom, "Invalid split dimensions or ratio."},
        {600, 800, nan, ResolvedSplitMode::TopBottom, "Invalid split dimensions or ratio."},
        {0, 800, 0.5, ResolvedSplitMode::TopBottom, "Page dimensions must be positive."},
        {600, -1, 0.5, ResolvedSplitMode::LeftRight, "Page dimensions must be positive."},
        {600, 800, 0, ResolvedSplitMode::TopBottom, "split_ratio must be between 0 and 1."},
        {600, 800, 1, ResolvedSplitMode::LeftRight, "split_ratio must be between 0 and 1."},
        {600, 800, 0.5, static_cast<ResolvedSplitMode>(7), "Unsupported resolved split mode."},
    };
    for (const auto &c : bad)
        EXPECT_EQ(error_of([&] { booklet::calculate_split_rectangles(c.w, c.h, c.mode, c.ratio); }), c.message)
            << c.message;
}

TEST(BookletGeometry, RecommendedSplitAndClipTest)
{
    // A portrait page (width below height) is split top-bottom. A landscape or square page is
    // split left-right.
    EXPECT_EQ(detail::_recommend_split_mode(600, 800), ResolvedSplitMode::TopBottom);
    EXPECT_EQ(detail::_recommend_split_mode(800, 600), ResolvedSplitMode::LeftRight);
    EXPECT_EQ(detail::_recommend_split_mode(500, 500), ResolvedSplitMode::LeftRight);
    // Zero and NaN dimensions are both refused with the same message.
    EXPECT_EQ(error_of([] { detail::_recommend_split_mode(0, 10); }), "Invalid PDF page dimensions.");
    EXPECT_EQ(error_of([] { detail::_recommend_split_mode(10, std::nan("")); }), "Invalid PDF page dimensions.");

    const char *leaves = "A calculated crop rectangle leaves the normalized page.";
    // An overshoot of 0.01 past any edge is tolerated and 0.02 is refused, so small rounding
    // errors in computed clips pass. A zero-width clip and a NaN corner are refused as well.
    EXPECT_EQ(error_of([] { detail::_validate_clip({-0.01, -0.01, 100.01, 50.01}, 100, 50); }), "");
    EXPECT_EQ(error_of([] { detail::_validate_clip({-0.02, 0, 100, 50}, 100, 50); }), leaves);
    EXPECT_EQ(error_of([] { detail::_validate_clip({0, 0, 100, 50.02}, 100, 50); }), leaves);
    EXPECT_EQ(error_of([] { detail::_validate_clip({10, 0, 10, 50}, 100, 50); }), leaves);
    EXPECT_EQ(error_of([] { detail::_validate_clip({0, 0, 100, std::nan("")}, 100, 50); }), leaves);
}

TEST(BookletGeometry, ContentPageFromClip)
{
    std::vector<detail::ContentPage> pieces;
    // The scan's stored rotation is 0, as _create_page_from_clip requires. The failing call
    // further down passes a scan with rotation 90 and is refused for that reason.
    const detail::ScanPage scan{3, 595, 842, 0};
    // A 90 degree turn swaps the clip's sides: the 595 by 421 clip yields a page 421 wide and 595
    // high. The result keeps the scan's index 3 and is not the intact source page, since it covers
    // only half of it.
    const detail::ContentPage turned = detail::_create_page_from_clip(scan, {0, 0, 595, 421}, 90, 1, pieces);
    EXPECT_DOUBLE_EQ(turned.width, 421);
    EXPECT_DOUBLE_EQ(turned.height, 595);
    EXPECT_EQ(turned.source_scan_index, 3);
    EXPECT_FALSE(turned.is_intact_source_page());
    // A rotation of -90 is stored as 270. Each successful call appends one piece, so two pieces
    // are held after this call.
    const detail::ContentPage back = detail::_create_page_from_clip(scan, {0, 421, 595, 842}, -90, 2, pieces);
    EXPECT_EQ(back.rotation, 270);
    EXPECT_EQ(back.page_index, 1);
    EXPECT_EQ(pieces.size(), 2u);

    // All three calls are refused and none adds a piece, which the unchanged count of 2 below
    // confirms.
    EXPECT_EQ(error_of([&] { detail::_create_page_from_clip({0, 595, 842, 90}, {0, 0, 10, 10}, 0, 1, pieces); }),
              "A page must be normalized before it can be cropped.");
    EXPECT_EQ(error_of([&] { detail::_create_page_from_clip(scan, {0, 0, 10, 10}, 45, 1, pieces); }),
              "Unsupported final page rotation.");
    EXPECT_EQ(error_of([&] { detail::_create_page_from_clip(scan, {0, 0, 600, 10}, 0, 1, pieces); }),
              "A calculated crop rectangle leaves the normalized page.");
    EXPECT_EQ(pieces.size(), 2u);
}

TEST(BookletGeometry, NormalisedPages)
{
    // One source page per case. /Rotate 450 is a full turn plus 90, so page 7 is expected to come
    // out as wide as the plain 90 degree page.
    PdfBuilder pdf;
    pdf.add_page(595, 842, "", "", "/Rotate 90");
    pdf.add_page(595, 842, "", "", "/CropBox [50 100 545 742]");
    pdf.add_page(595, 842, "", "", "/CropBox [50 100 545 742] /Rotate -90");
    pdf.add_page(595, 842, "", "", "/Rotate 45");
    pdf.add_page(595, 842, "", "", "/CropBox [-10 0 595 842]");
    pdf.add_page(595, 842, "", "", "/UserUnit 2");
    pdf.add_page(595, 842, "", "", "/Rotate 450");
    const mu::Document doc = mu::Document::open_bytes(pdf.build());

    // Normalizing folds /Rotate into the dimensions and leaves rotation 0: 595 by 842 turned by 90
    // becomes 842 by 595.
    const detail::ScanPage turned = detail::_normalize_page(doc, 0);
    EXPECT_DOUBLE_EQ(turned.width, 842);
    EXPECT_DOUBLE_EQ(turned.height, 595);
    EXPECT_EQ(turned.rotation, 0);
    // The crop box is used instead of the media box: 545 - 50 = 495 wide and 742 - 100 = 642 high.
    // With /Rotate -90 as well, these two sides swap.
    const detail::ScanPage cropped = detail::_normalize_page(doc, 1);
    EXPECT_DOUBLE_EQ(cropped.width, 495);
    EXPECT_DOUBLE_EQ(cropped.height, 642);
    const detail::ScanPage both = detail::_normalize_page(doc, 2);
    EXPECT_DOUBLE_EQ(both.width, 642);
    EXPECT_DOUBLE_EQ(both.height, 495);
    // Page numbers in messages are one-based, so index 3 is named page 4.
    EXPECT_EQ(error_of([&] { detail::_normalize_page(doc, 3); }), "Unsupported rotation metadata on source page 4: 45.");
    // A crop box starting at x = -10 reaches outside the media box and fails the same clip check
    // tested above.
    EXPECT_EQ(error_of([&] { detail::_normalize_page(doc, 4); }),
              "A calculated crop rectangle leaves the normalized page.");
    EXPECT_EQ(error_of([&] { detail::_normalize_page(doc, 5); }), "Unsupported /UserUnit on source page 6: 2.");
    EXPECT_DOUBLE_EQ(detail::_normalize_page(doc, 6).width, 842);
}

// Pages MuPDF would show otherwise than stored are refused naming the real cause.
TEST(BookletGeometry, RefusalsNameTheStoredValue)
{
    const struct {
        const char *extra;
        const char *message;
    } cases[] = {
        {"/Rotate 123456789", "Unsupported rotation metadata on source page 1: 189."},
        {"/Rotate -2147483000", "Unsupported rotation metadata on source page 1: 160."},
        {"/Rotate 405", "Unsupported rotation metadata on source page 1: 45."},
        {"/Rotate 90.5", "Unsupported rotation metadata on source page 1: 90.5."},
        {"/UserUnit 0.5", "Unsupported /UserUnit on source page 1: 0.5."},
        {"/MediaBox [0 0 0.5 842]", "Media box of source page 1 is too small: 0.5 x 842 points."},
        {"/MediaBox [0 0 300 0.25]", "Media box of source page 1 is too small: 300 x 0.25 points."},
        {"/UserUnit 1", ""},
        {"/MediaBox [0 0 1 1]", ""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        pdf.add_page(595, 842, "", "", c.extra);
        const mu::Document doc = mu::Document::open_bytes(pdf.build());
        EXPECT_EQ(error_of([&] { detail::_normalize_page(doc, 0); }), c.message) << c.extra;
    }
}

// ---- input files ----

class BookletInput : public ::testing::Test {
protected:
    // Joins a name onto the per-test temporary folder. QTemporaryDir removes that folder and its
    // contents when the fixture is destroyed.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes bytes under the temporary folder and returns the full path, so calls can be nested
    // inside reads.
    QString write(const QString &name, const std::string &bytes)
    {
        testutil::write_file(path(name), bytes);
        return path(name);
    }
    QTemporaryDir dir;
};

TEST_F(BookletInput, RefusedInputs)
{
    // The file holds a valid PDF, so its refusal can come only from the name's ending.
    write("scan.pdf.bak", make_text_pdf({"A", "B"}));
    QDir(dir.path()).mkdir("folder.pdf");
    // A named pipe and a symlink to /dev/null check that the kind of object under the name is
    // reported. The symlink is followed, so the device itself is described.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", path("device.pdf")));
    write("encrypted.pdf", testutil::make_encrypted_pdf());
    write("junk.pdf", std::string("this is not a PDF file at all, only words\n"));
    write("empty.pdf", std::string());
    PdfBuilder none;
    write("no_pages.pdf", none.build());
    const struct {
        const char *name;
        const char *message;
    } cases[] = {
        {"scan.pdf.bak", "Input must have a .pdf extension."},
        {"scan", "Input must have a .pdf extension."},
        // What stands under the name, never "does not exist" when something does.
        {"folder.pdf", "Input PDF is a folder, not a file."},
        {"pipe.pdf", "Input PDF is a FIFO, not a regular file."},
        {"device.pdf", "Input PDF is a device, not a regular file."},
        {"missing.pdf", "Input PDF does not exist."},
        {"encrypted.pdf", "Password-protected PDFs must be unlocked first."},
        {"junk.pdf", "Cannot open the input PDF; it may be corrupt."},
        {"empty.pdf", "Cannot open the input PDF; it may be corrupt."},
        {"no_pages.pdf", "Input PDF contains no pages."},
    };
    // Both the info reader and the full processor must refuse every input with the same message.
    for (const auto &c : cases) {
        EXPECT_EQ(error_of([&] { booklet::read_pdf_info(path(c.name)); }), c.message) << c.name;
        EXPECT_EQ(error_of([&] { booklet::process_pdf(path(c.name), path("out.pdf")); }), c.message) << c.name;
    }
    // No refused input may leave an output file behind.
    EXPECT_FALSE(QFile::exists(path("out.pdf")));
}

// Damaged files end in a result or in the engine's error, never in a crash.
TEST_F(BookletInput, DamagedFilesGiveAnErrorOrAResult)
{
    // Damage comes in two kinds: truncation at a quarter, at a half, and at 60 and 10 bytes short
    // of the end; and 12-byte windows XORed with 0x5A, starting at byte 40 and stepping by a ninth
    // of the file.
    const std::string good = testutil::make_scans_pdf(testutil::booklet_scans(2, true));
    std::vector<std::string> damaged;
    for (size_t cut : {good.size() / 4, good.size() / 2, good.size() - 60, good.size() - 10})
        damaged.push_back(good.substr(0, cut));
    for (size_t at = 40; at < good.size(); at += good.size() / 9) {
        std::string flipped = good;
        for (size_t i = at; i < std::min(at + 12, flipped.size()); ++i)
            flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        damaged.push_back(flipped);
    }
    int i = 0;
    for (const std::string &bytes : damaged) {
        const QString in = write(QString("damaged_%1.pdf").arg(i), bytes), out = path(QString("out_%1.pdf").arg(i));
        ++i;
        // Either outcome passes. A result must exist on disk, and a refusal must carry a non-empty
        // message and leave no output.
        try {
            booklet::process_pdf(in, out);
            EXPECT_TRUE(QFile::exists(out));
        } catch (const PdfEngineError &e) {
            EXPECT_FALSE(std::string(e.what()).empty());
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

TEST_F(BookletInput, FactsAboutAnInput)
{
    PdfBuilder pdf;
    pdf.add_page(595, 842, "");
    pdf.add_page(595, 842, "", "", "/Rotate 90");
    pdf.add_page(500, 500, "", "", "/Rotate -90");
    // The upper-case .PDF extension is accepted, and the name with its space is reported exactly
    // as written.
    const QString file = write("Scan 1.PDF", pdf.build());
    QFile::link(file, path("link.pdf"));

    // Reading through the symlink still reports the target's canonical path and folder.
    const booklet::PdfInfo info = booklet::read_pdf_info(path("link.pdf"));
    EXPECT_EQ(info.path, QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(info.file_name, "Scan 1.PDF");
    EXPECT_EQ(info.folder, QFileInfo(file).canonicalPath());
    EXPECT_EQ(info.size_bytes, QFileInfo(file).size());
    // Each scan counts as two content pages, so 3 scans give 6. Three scans are not a standard
    // booklet, while four give 8 content pages and are one.
    EXPECT_EQ(info.scan_pages, 3);
    EXPECT_EQ(info.source_content_pages, 6);
    EXPECT_FALSE(info.is_standard_booklet);
    // The suggestion is TopBottom here even though two of the three pages split left-right on
    // their own.
    EXPECT_EQ(info.suggested_split_mode, ResolvedSplitMode::TopBottom);
    // -90 is reported as 270. The page turned by 90 reads as landscape and splits left-right, and
    // the square page also splits left-right.
    EXPECT_EQ(info.page_rotations, (std::vector<int>{0, 90, 270}));
    using R = ResolvedSplitMode;
    EXPECT_EQ(info.page_split_modes, (std::vector<R>{R::TopBottom, R::LeftRight, R::LeftRight}));

    const booklet::PdfInfo four =
        booklet::read_pdf_info(write("four.pdf", make_text_pdf({"1", "2", "3", "4"}, 842, 595)));
    EXPECT_EQ(four.source_content_pages, 8);
    EXPECT_TRUE(four.is_standard_booklet);
    // Text pages built 842 wide by 595 high are landscape, hence the LeftRight suggestion.
    EXPECT_EQ(four.suggested_split_mode, ResolvedSplitMode::LeftRight);
}

TEST_F(BookletInput, HomeFolderIsExpanded)
{
    const QByteArray old_home = qgetenv("HOME");
    // HOME points at the temporary folder so that "~/home.pdf" resolves into it. HOME is restored
    // straight after the call, before the result is checked.
    qputenv("HOME", dir.path().toUtf8());
    write("home.pdf", make_text_pdf({"1", "2"}));
    const QString resolved = detail::_validate_input_path("~/home.pdf");
    qputenv("HOME", old_home);
    EXPECT_EQ(resolved, QFileInfo(path("home.pdf")).canonicalFilePath());
}

}  // namespace
