// Reading order of the booklet engine, read back from the labels of the output pages.
#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <set>

namespace {

using booklet::ProcessingOptions;
using booklet::HalfOrder;
using booklet::OutputMode;
using booklet::RotationMode;
using Pages = std::vector<std::vector<int>>;   // labels of every output page, left to right

// One row of the reading-order table: the scan count and cut flag go to the fixture, `change`
// adjusts default options (empty means defaults), `expected` lists the labels of each output page,
// and `logical_pages` is the count the engine must report.
struct OrderCase {
    const char *name;
    int scans;
    bool top_bottom;
    std::function<void(ProcessingOptions &)> change;
    Pages expected;
    int logical_pages;
};

// Under default options, counts that are not a multiple of four are refused (see
// RefusedCountsAndRanges), so every odd scan count in the table needs this.
void nonstandard(ProcessingOptions &o) { o.allow_nonstandard_page_count = true; }
// Also cuts the first scan instead of keeping it whole, so every scan yields two logical pages;
// the comma operator runs both assignments.
void loose(ProcessingOptions &o) { o.keep_first_source_page_intact = false, o.allow_nonstandard_page_count = true; }

// The spreads 1-2, 3-4, ... of an n-page booklet from page `from` on.
Pages spreads(int from, int to)
{
    // Pairs p with p + 1, and a last odd page stands alone: spreads(1, 5) gives {1, 2}, {3, 4},
    // {5}, while spreads(2, 5) gives {2, 3}, {4, 5}.
    Pages out;
    for (int p = from; p <= to; p += 2)
        out.push_back(p + 1 <= to ? std::vector<int>{p, p + 1} : std::vector<int>{p});
    return out;
}

// Prepends the cover page, which is the whole first scan, to the spreads that follow it.
Pages with_cover(std::vector<int> cover, Pages rest)
{
    rest.insert(rest.begin(), std::move(cover));
    return rest;
}

// Each test gets a fresh temporary folder, and `run` reuses in.pdf and out.pdf in it, so only the
// last run's output stays on disk.
class BookletOrder : public ::testing::Test {
protected:
    // Runs the engine on the booklet fixture; returns the visible labels of every output page.
    Pages run(int scans, bool top_bottom, const ProcessingOptions &options, booklet::ProcessingResult *result = nullptr)
    {
        const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
        // Without this, a default run would be refused because an earlier call left out.pdf
        // (default runs do not overwrite), and RefusedCountsAndRanges could not tell a refused run
        // from an old file.
        QFile::remove(out);
        testutil::write_file(in, testutil::make_scans_pdf(testutil::booklet_scans(scans, top_bottom)));
        // Engine errors are not caught here and reach the caller, which RefusedCountsAndRanges
        // relies on.
        const booklet::ProcessingResult r = booklet::process_pdf(in, out, options);
        if (result)
            *result = r;
        const mu::Document doc = mu::Document::open(out.toStdString());
        Pages pages;
        // One vector of labels per output page, in the order the text is read.
        for (int i = 0; i < doc.page_count(); ++i)
            pages.push_back(testutil::page_labels(mu::page_text(doc, i, true)));
        return pages;
    }
    QTemporaryDir dir;
};

TEST_F(BookletOrder, ReadingOrderTable)
{
    // A whole scan counts as one logical page: "tb 4" shows eight labels on four pages but expects
    // 7 logical pages, from the cover {1, 8} followed by spreads(2, 7) = {2, 3}, {4, 5}, {6, 7};
    // once every scan is cut, as in "tb 4 cut", the count is 8.
    const std::vector<OrderCase> cases = {
        // One to six scans cut top/bottom and left/right, the first scan whole.
        {"tb 1", 1, true, nonstandard, {{1, 2}}, 1},
        {"tb 2", 2, true, {}, with_cover({1, 4}, spreads(2, 3)), 3},
        {"tb 3", 3, true, nonstandard, with_cover({1, 6}, spreads(2, 5)), 5},
        {"tb 4", 4, true, {}, with_cover({1, 8}, spreads(2, 7)), 7},
        {"tb 5", 5, true, nonstandard, with_cover({1, 10}, spreads(2, 9)), 9},
        {"tb 6", 6, true, {}, with_cover({1, 12}, spreads(2, 11)), 11},
        {"lr 1", 1, false, nonstandard, {{2, 1}}, 1},
        {"lr 2", 2, false, {}, with_cover({4, 1}, spreads(2, 3)), 3},
        {"lr 3", 3, false, nonstandard, with_cover({6, 1}, spreads(2, 5)), 5},
        {"lr 4", 4, false, {}, with_cover({8, 1}, spreads(2, 7)), 7},
        {"lr 5", 5, false, nonstandard, with_cover({10, 1}, spreads(2, 9)), 9},
        {"lr 6", 6, false, {}, with_cover({12, 1}, spreads(2, 11)), 11},
        // Every scan cut.
        {"tb 1 cut", 1, true, loose, {{1, 2}}, 2},
        {"tb 3 cut", 3, true, loose, spreads(1, 6), 6},
        {"tb 4 cut", 4, true, loose, spreads(1, 8), 8},
        {"lr 1 cut", 1, false, loose, {{1, 2}}, 2},
        {"lr 3 cut", 3, false, loose, spreads(1, 6), 6},
        {"lr 5 cut", 5, false, loose, spreads(1, 10), 10},
        // Halves swapped.
        {"lr right first", 2, false, [](ProcessingOptions &o) { loose(o), o.half_order = HalfOrder::RightFirst; },
         {{4, 3}, {2, 1}}, 4},
        {"tb right first", 2, true, [](ProcessingOptions &o) { loose(o), o.half_order = HalfOrder::RightFirst; },
         {{4, 3}, {2, 1}}, 4},
        // Which scans get the half turn decides which half comes first.
        {"tb no flips", 2, true, [](ProcessingOptions &o) { loose(o), o.rotation_mode = RotationMode::None; },
         {{4, 2}, {3, 1}}, 4},
        {"tb all flipped", 2, true, [](ProcessingOptions &o) { loose(o), o.rotation_mode = RotationMode::All; },
         {{1, 3}, {2, 4}}, 4},
        {"tb even flipped", 2, true, [](ProcessingOptions &o) { loose(o), o.rotation_mode = RotationMode::Even; },
         {{4, 3}, {2, 1}}, 4},
        {"tb odd flipped", 2, true, [](ProcessingOptions &o) { loose(o), o.rotation_mode = RotationMode::Odd; },
         spreads(1, 4), 4},
        {"lr odd flipped", 2, false, [](ProcessingOptions &o) { loose(o), o.rotation_mode = RotationMode::Odd; },
         {{4, 2}, {3, 1}}, 4},
        // Whole last scan: the centre pages move to the end.
        {"tb 4 last whole", 4, true, [](ProcessingOptions &o) { o.keep_last_source_page_intact = true; },
         {{1, 8}, {2, 3}, {6, 7}, {4, 5}}, 6},
        {"lr 2 only last whole", 2, false,
         [](ProcessingOptions &o) { o.keep_first_source_page_intact = false, o.keep_last_source_page_intact = true; },
         {{1, 4}, {2, 3}}, 3},
        {"lr 2 both whole", 2, false, [](ProcessingOptions &o) { o.keep_last_source_page_intact = true; },
         {{4, 1}, {2, 3}}, 2},
        {"lr 1 only last whole", 1, false,
         [](ProcessingOptions &o) { loose(o), o.keep_last_source_page_intact = true; }, {{2, 1}}, 1},
        {"lr 1 both whole", 1, false, [](ProcessingOptions &o) { nonstandard(o), o.keep_last_source_page_intact = true; },
         {{2, 1}}, 1},
        // A cut piece before a whole scan, or at the end, stands alone.
        {"tb 3 alone before whole", 3, true,
         [](ProcessingOptions &o) { loose(o), o.keep_last_source_page_intact = true, o.content_page_start = 2; },
         {{2, 5}, {6}, {3, 4}}, 4},
        {"tb 4 alone at end", 4, true,
         [](ProcessingOptions &o) { o.keep_last_source_page_intact = true, o.content_page_end = 4; },
         {{1, 8}, {2, 3}, {6}}, 4},
        // Page ranges.
        {"range 2..5", 4, true, [](ProcessingOptions &o) { o.content_page_start = 2, o.content_page_end = 5; },
         spreads(2, 5), 4},
        {"range 1..1", 4, true, [](ProcessingOptions &o) { o.content_page_start = 1, o.content_page_end = 1; },
         {{1, 8}}, 1},
        {"range from 6", 4, true, [](ProcessingOptions &o) { o.content_page_start = 6; }, {{6, 7}}, 2},
        {"range to 3", 4, true, [](ProcessingOptions &o) { o.content_page_end = 3; }, {{1, 8}, {2, 3}}, 3},
        {"range 3..3", 4, false, [](ProcessingOptions &o) { o.content_page_start = 3, o.content_page_end = 3; },
         {{3}}, 1},
        // Single pages.
        {"tb single", 2, true, [](ProcessingOptions &o) { o.output_mode = OutputMode::SinglePages; },
         {{1, 4}, {2}, {3}}, 3},
        {"lr single cut", 1, false, [](ProcessingOptions &o) { loose(o), o.output_mode = OutputMode::SinglePages; },
         {{1}, {2}}, 2},
        {"single range", 4, true,
         [](ProcessingOptions &o) {
             // Single-page mode with range 4..6 gives one output page per selected logical page.
             o.output_mode = OutputMode::SinglePages, o.content_page_start = 4, o.content_page_end = 6;
         },
         {{4}, {5}, {6}}, 3},
    };
    for (const OrderCase &c : cases) {
        // Names the failing row in every expectation message from this iteration.
        SCOPED_TRACE(c.name);
        // Fresh defaults for every row, so one row's changes never carry into the next.
        ProcessingOptions o;
        if (c.change)
            c.change(o);
        booklet::ProcessingResult r;
        EXPECT_EQ(run(c.scans, c.top_bottom, o, &r), c.expected);
        // The reported page count must match the pages actually read back.
        EXPECT_EQ(r.output_pages, static_cast<int>(c.expected.size()));
        EXPECT_EQ(r.logical_pages, c.logical_pages);
        // Every row expects two source pages per scan, even when a scan is kept whole or a range
        // selects fewer.
        EXPECT_EQ(r.source_content_pages, 2 * c.scans);
    }
}

// Spread and landscape-pair output must give the same labels page for page.
TEST_F(BookletOrder, BothPairedModesGiveTheSamePages)
{
    ProcessingOptions spread;
    ProcessingOptions landscape;
    landscape.output_mode = OutputMode::LandscapePairs;
    EXPECT_EQ(run(4, true, spread), run(4, true, landscape));
    // out.pdf now holds the second, landscape, run, because `run` writes the same path each time.
    const mu::Document doc = mu::Document::open(dir.filePath("out.pdf").toStdString());
    // Output page 1 is the second page, the spread {2, 3}, so its width is the two halves side by
    // side.
    EXPECT_DOUBLE_EQ(mu::page_geometry(doc, 1).media_box.width(), 600);   // two 300 x 400 halves
    EXPECT_DOUBLE_EQ(mu::page_geometry(doc, 1).media_box.height(), 400);
}

TEST_F(BookletOrder, RefusedCountsAndRanges)
{
    // Returns the engine's message, or "" when the run succeeds; any other exception type escapes
    // the lambda.
    const auto error_of = [&](int scans, const ProcessingOptions &o) -> std::string {
        try {
            run(scans, true, o);
        } catch (const booklet::PdfEngineError &e) {
            return e.what();
        }
        return "";
    };
    std::vector<QString> reports;
    const QString in = dir.filePath("three.pdf");
    testutil::write_file(in, testutil::make_scans_pdf(testutil::booklet_scans(3, true)));
    try {
        // Options are nullopt, so defaults apply: three scans give six content pages, which is not
        // a multiple of four, and the run is refused.
        booklet::process_pdf(in, dir.filePath("three_out.pdf"), std::nullopt, false,
                             RunControl([&](const RunStep &step) { reports.push_back(step.message); }));
        ADD_FAILURE() << "three scans accepted";
    } catch (const booklet::PdfEngineError &e) {
        EXPECT_STREQ(e.what(), "Booklet content page count must be a multiple of four.");
    }
    // The only report made before the refusal is the opening one.
    EXPECT_EQ(reports, std::vector<QString>{"Opening PDF"});   // before any page is touched

    ProcessingOptions past_end;
    past_end.content_page_end = 8;
    // Four scans with the first kept whole give logical pages 1..7, so an end of 8 is out of
    // range.
    EXPECT_EQ(error_of(4, past_end), "Content page range must be within 1..7.");
    ProcessingOptions start_past;
    start_past.content_page_start = 4;
    start_past.keep_last_source_page_intact = true;
    start_past.keep_first_source_page_intact = true;
    // One scan kept whole at both ends gives a single logical page, so start 4 is refused; the
    // lambda copies start_past so it stays unchanged.
    EXPECT_EQ(error_of(1, [&] { auto o = start_past; o.allow_nonstandard_page_count = true; return o; }()),
              "Content page range must be within 1..1.");
    // `run` removed out.pdf before each refused call, so this shows the refusals wrote nothing.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pdf")));
}

// Every page number is used once, for any number of scans and either half order.
TEST(BookletReorder, EveryPageOnce)
{
    // Each pair holds two distinct ids, and counts one to nine cover both odd and even scan
    // counts.
    for (int scans = 1; scans <= 9; ++scans) {
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < scans; ++i)
            pairs.emplace_back(2 * i, 2 * i + 1);
        for (const HalfOrder order : {HalfOrder::LeftFirst, HalfOrder::RightFirst}) {
            const std::vector<int> pages = booklet::detail::_reorder_booklet_halves(pairs, order);
            ASSERT_EQ(pages.size(), static_cast<size_t>(2 * scans));
            // The set shrinks only if an id repeats, so equal sizes mean each page appears once.
            EXPECT_EQ(std::set<int>(pages.begin(), pages.end()).size(), pages.size())
                << scans << " " << booklet::option_text(order).toStdString();
        }
    }
    // Three scans: pair positions a and b carry pages (6, 1), (2, 5), (4, 3).
    const std::vector<int> three =
        booklet::detail::_reorder_booklet_halves({{10, 11}, {20, 21}, {30, 31}}, HalfOrder::LeftFirst);
    // The result is in reading order: page 1 is 11 (second half of the first pair), page 2 is 20,
    // page 6 is 10. So the first pair carries pages (6, 1), as the comment above says.
    EXPECT_EQ(three, (std::vector<int>{11, 20, 31, 30, 21, 10}));
}

}  // namespace
