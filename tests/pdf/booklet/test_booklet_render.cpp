// Orientation and placement of the booklet engine's pages, checked by rendering:
// every output piece must look like the turned crop of the source render.
#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/render_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using booklet::ProcessingOptions;
using booklet::OutputMode;
using booklet::PostRotationMode;
using booklet::RotationMode;
using testutil::GreyImage;

constexpr double kDpi = 36;   // half a pixel per point
constexpr double kSame = 1.5; // mean grey difference of two renders of one picture

int px(double points) { return static_cast<int>(points * kDpi / 72 + 0.5); }

struct Half {
    int scan;
    booklet::Rect clip;   // in the scan, points
};

// Where each label of the fixture lies.
std::map<int, Half> halves_of(const std::vector<testutil::ScanLayout> &scans)
{
    std::map<int, Half> out;
    for (int s = 0; s < static_cast<int>(scans.size()); ++s) {
        const testutil::ScanLayout &layout = scans[static_cast<size_t>(s)];
        using R = booklet::ResolvedSplitMode;
        const R split = layout.top_bottom ? R::TopBottom : R::LeftRight;
        const auto [first, second] = booklet::calculate_split_rectangles(layout.width, layout.height, split, 0.5);
        out[testutil::page_labels(layout.first.label).front()] = Half{s, first};
        out[testutil::page_labels(layout.second.label).front()] = Half{s, second};
    }
    return out;
}

GreyImage source_crop(const std::vector<GreyImage> &scans, const Half &h)
{
    return testutil::crop(scans[static_cast<size_t>(h.scan)], px(h.clip.x0), px(h.clip.y0), px(h.clip.x1),
                          px(h.clip.y1));
}

class BookletRender : public ::testing::Test {
protected:
    mu::Document run(const std::vector<testutil::ScanLayout> &scans, const ProcessingOptions &o,
                     const testutil::ScanStorage &storage = {})
    {
        const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
        testutil::write_file(in, testutil::make_scans_pdf(scans, storage));
        booklet::process_pdf(in, out, o, true);
        source_renders.clear();
        const mu::Document source = mu::Document::open(in.toStdString());
        for (int i = 0; i < source.page_count(); ++i)
            source_renders.push_back(testutil::render_grey(source, i, kDpi));
        return mu::Document::open(out.toStdString());
    }
    QTemporaryDir dir;
    std::vector<GreyImage> source_renders;
};

// Single pages: every output page is one half turned by the angle its options
// give (the half turn, the post-rotation), whatever half it is.
TEST_F(BookletRender, EveryHalfTurnedAsTheOptionsSay)
{
    struct Case {
        const char *name;
        bool top_bottom;
        std::function<void(ProcessingOptions &)> change;
        int angle_even;   // scans 1, 3, ...
        int angle_odd;    // scans 2, 4, ...
    };
    const std::vector<Case> cases = {
        {"tb defaults", true, {}, 270, 90},
        {"lr defaults", false, {}, 0, 0},
        {"tb clockwise", true, [](ProcessingOptions &o) { o.post_rotation_mode = PostRotationMode::Clockwise; }, 270,
         90},
        {"tb counterclockwise", true,
         [](ProcessingOptions &o) { o.post_rotation_mode = PostRotationMode::Counterclockwise; }, 90, 270},
        {"tb none", true, [](ProcessingOptions &o) { o.post_rotation_mode = PostRotationMode::None; }, 180, 0},
        {"tb rotate_180 no flips", true,
         [](ProcessingOptions &o) {
             o.post_rotation_mode = PostRotationMode::Rotate180, o.rotation_mode = RotationMode::None;
         },
         180, 180},
        {"lr all flipped", false, [](ProcessingOptions &o) { o.rotation_mode = RotationMode::All; }, 180, 180},
        {"lr even flipped", false, [](ProcessingOptions &o) { o.rotation_mode = RotationMode::Even; }, 0, 180},
        {"lr clockwise odd", false,
         [](ProcessingOptions &o) {
             o.post_rotation_mode = PostRotationMode::Clockwise, o.rotation_mode = RotationMode::Odd;
         },
         270, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto scans = testutil::booklet_scans(4, c.top_bottom);
        const auto halves = halves_of(scans);
        ProcessingOptions o;
        o.keep_first_source_page_intact = false;
        o.output_mode = OutputMode::SinglePages;
        if (c.change)
            c.change(o);
        const mu::Document out = run(scans, o);
        ASSERT_EQ(out.page_count(), 8);
        for (int p = 0; p < out.page_count(); ++p) {
            const std::vector<int> labels = testutil::page_labels(mu::page_text(out, p, true));
            ASSERT_EQ(labels.size(), 1u) << "page " << p + 1;
            const Half &h = halves.at(labels.front());
            const int angle = h.scan % 2 == 0 ? c.angle_even : c.angle_odd;
            const GreyImage expected = testutil::turn_ccw(source_crop(source_renders, h), angle);
            EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(out, p, kDpi), expected), kSame)
                << "page " << p + 1 << " (PAGE " << labels.front() << ")";
        }
    }
}

// With the default options a booklet comes out upright: the mark of every half
// in its top-left corner, the cover turned as asked.
TEST_F(BookletRender, DefaultSpreadsAreUprightAndCoverTurned)
{
    for (const char *cover : {"preserve_visual_orientation", "rotate_90_clockwise", "rotate_90_counterclockwise",
                              "rotate_180"}) {
        SCOPED_TRACE(cover);
        ProcessingOptions o;
        o.cover_rotation_mode = booklet::parse_option<booklet::CoverRotationMode>(cover);
        const mu::Document out = run(testutil::booklet_scans(4, true), o);
        ASSERT_EQ(out.page_count(), 4);

        const int cover_angle = std::string(cover) == "rotate_90_clockwise"          ? 90
                                : std::string(cover) == "rotate_90_counterclockwise" ? 270
                                : std::string(cover) == "rotate_180"                 ? 180
                                                                                     : 0;
        EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(out, 0, kDpi),
                                          testutil::turn_ccw(source_renders[0], cover_angle)),
                  kSame);
        for (int p = 1; p < 4; ++p) {
            const GreyImage page = testutil::render_grey(out, p, kDpi);   // 300 x 200 px: two 150 x 200 halves
            ASSERT_EQ(page.width, 300);
            ASSERT_EQ(page.height, 200);
            for (int x0 : {0, 150}) {
                // The mark covers 15 .. 60 pt from the top-left corner of a 300 x 400 pt half.
                EXPECT_LT(testutil::mean_grey(page, x0 + 10, 10, x0 + 28, 28), 30) << "page " << p + 1;
                EXPECT_GT(testutil::mean_grey(page, x0 + 130, 8, x0 + 144, 22), 250) << "page " << p + 1;
                EXPECT_GT(testutil::mean_grey(page, x0 + 6, 178, x0 + 20, 192), 250) << "page " << p + 1;
            }
        }
    }
}

// Rotation attributes and crop boxes are undone before cutting: the output
// looks exactly as that of the plainly stored scans.
TEST_F(BookletRender, StoredRotationAndCropDoNotChangeTheResult)
{
    for (bool top_bottom : {true, false}) {
        const auto scans = testutil::booklet_scans(2, top_bottom);
        ProcessingOptions o;
        o.output_mode = OutputMode::SinglePages;
        std::vector<GreyImage> plain;
        {
            const mu::Document out = run(scans, o);
            for (int p = 0; p < out.page_count(); ++p)
                plain.push_back(testutil::render_grey(out, p, kDpi));
        }
        for (int rotate : {90, 180, 270}) {
            for (double margin : {0.0, 30.0}) {
                SCOPED_TRACE((top_bottom ? "tb rotate " : "lr rotate ") + std::to_string(rotate) + " margin " +
                             std::to_string(margin));
                testutil::ScanStorage storage;
                storage.rotate = rotate;
                storage.crop_margin = margin;
                const mu::Document out = run(scans, o, storage);
                ASSERT_EQ(out.page_count(), static_cast<int>(plain.size()));
                for (int p = 0; p < out.page_count(); ++p) {
                    EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(out, p, kDpi), plain[static_cast<size_t>(p)]),
                              kSame)
                        << "page " << p + 1;
                    EXPECT_EQ(mu::page_geometry(out, p).rotation, 0);
                }
            }
        }
    }
}

// A spread of halves of unequal height centres each half vertically; an uneven
// cut gives halves of the chosen share.
TEST_F(BookletRender, SpreadsCentreHalvesAndFollowTheCut)
{
    auto scans = testutil::booklet_scans(2, false);
    scans[1].height = 300;   // 600 x 300: halves 300 x 300
    ProcessingOptions o;
    o.keep_first_source_page_intact = false;
    const mu::Document out = run(scans, o);
    ASSERT_EQ(out.page_count(), 2);
    const auto halves = halves_of(scans);
    for (int p = 0; p < 2; ++p) {
        const GreyImage page = testutil::render_grey(out, p, kDpi);
        ASSERT_EQ(page.height, 200);   // the taller half: 400 pt
        const std::vector<int> labels = testutil::page_labels(mu::page_text(out, p, true));
        ASSERT_EQ(labels.size(), 2u);
        int x = 0;
        for (int label : labels) {
            const Half &h = halves.at(label);
            const GreyImage expected = source_crop(source_renders, h);
            const int top = (200 - expected.height) / 2;
            EXPECT_LT(testutil::mean_abs_diff(
                          testutil::crop(page, x, top, x + expected.width, top + expected.height), expected),
                      kSame)
                << "PAGE " << label;
            x += expected.width;
        }
    }

    ProcessingOptions uneven;
    uneven.keep_first_source_page_intact = false;
    uneven.output_mode = OutputMode::SinglePages;
    uneven.cut_percent = 25;
    const mu::Document cut = run(testutil::booklet_scans(2, false), uneven);
    // Page 1 is the right part of scan 1, page 2 the left part of scan 2.
    EXPECT_DOUBLE_EQ(mu::page_geometry(cut, 0).media_box.width(), 450);
    EXPECT_DOUBLE_EQ(mu::page_geometry(cut, 1).media_box.width(), 150);
}

}  // namespace

// A preview keeps the scan open while it renders the output: the two documents
// hold equal dictionaries, which the renderer's cache compares across them.
TEST(BookletRenderTogether, SourceAndOutputRenderSideBySide)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
    testutil::write_file(in, testutil::make_scans_pdf(testutil::booklet_scans(4, true)));
    ProcessingOptions single;
    single.output_mode = OutputMode::SinglePages;
    booklet::process_pdf(in, out, single);
    const mu::Document source = mu::Document::open(in.toStdString());
    const mu::Document output = mu::Document::open(out.toStdString());
    for (int page = 0; page < output.page_count(); ++page) {
        EXPECT_GT(source.render(page % source.page_count(), 40).width(), 0);
        EXPECT_GT(output.render(page, 40).width(), 0);
    }
}
