/*
 * Builds new pages in a destination document from pieces of source pages and checks the written
 * result. A PageComposer is made over the destination, filled with add_page (each Placement maps a
 * clip of a source page onto a target rectangle, turned by a quarter-turn angle) or
 * add_upright_page, then finish is called before the document is written. Results are reopened
 * from written bytes and judged two ways: grey renders at kDpi compared by mean absolute
 * difference, and page_labels read from the text to tell which parts of a source page stay
 * visible.
 */
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_save.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"
#include "support/render_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace {

using testutil::GreyImage;

// A 600 x 400 point scan renders as 300 x 200 pixels, so each comparison stays small.
constexpr double kDpi = 36;   // 0.5 px per point

// Writes with default options and opens the bytes, so the checks see what a saved file holds
// rather than the document in memory.
mu::Document reopen(const mu::Document &doc)
{
    return mu::Document::open_bytes(doc.write(mu::PdfWriteOptions{}).str());
}

// Counts the non-overlapping matches of pattern in text; used on written PDF bytes to count
// dictionaries of one kind.
int count_matches(const std::string &text, const std::string &pattern)
{
    const std::regex re(pattern);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(MupdfCompose, GeometryReadsTheStoredBoxes)
{
    testutil::ScanStorage storage;
    storage.rotate = 90;
    storage.crop_margin = 10;
    const mu::Document doc = mu::Document::open_bytes(testutil::make_scans_pdf(testutil::booklet_scans(1, true), storage));
    const mu::PageGeometry g = mu::page_geometry(doc, 0);
    EXPECT_DOUBLE_EQ(g.media_box.width(), 620);    // 600 + 2 x 10, stored sideways
    EXPECT_DOUBLE_EQ(g.media_box.height(), 420);
    EXPECT_DOUBLE_EQ(g.crop_box.x0, 10);
    EXPECT_DOUBLE_EQ(g.crop_box.width(), 600);
    EXPECT_DOUBLE_EQ(g.rotation, 90);
    // The 600 x 400 crop box turned by 90 degrees displays as 400 x 600.
    EXPECT_DOUBLE_EQ(g.displayed.width(), 400);
    EXPECT_DOUBLE_EQ(g.displayed.height(), 600);

    PdfBuilder odd;
    // A rotation that is neither whole nor a quarter turn is reported as stored, and with no crop
    // box given the crop box takes the media box's 100 width.
    odd.add_page(100, 50, "", "", "/Rotate 45.5");
    const mu::Document odd_doc = mu::Document::open_bytes(odd.build());
    EXPECT_DOUBLE_EQ(mu::page_geometry(odd_doc, 0).rotation, 45.5);
    EXPECT_DOUBLE_EQ(mu::page_geometry(odd_doc, 0).crop_box.width(), 100);
}

// A copy without the rotation attribute shows what the rotated (and cropped)
// page showed.
TEST(MupdfCompose, UprightCopyKeepsTheLook)
{
    const auto scans = testutil::booklet_scans(1, true);
    const mu::Document plain = mu::Document::open_bytes(testutil::make_scans_pdf(scans));
    const GreyImage expected = testutil::render_grey(plain, 0, kDpi);
    for (int rotate : {0, 90, 180, 270}) {
        for (double margin : {0.0, 25.0}) {
            SCOPED_TRACE("rotate " + std::to_string(rotate) + " margin " + std::to_string(margin));
            testutil::ScanStorage storage;
            storage.rotate = rotate;
            storage.crop_margin = margin;
            // Each storage stores the same scan rotated and with a margin so that it still
            // displays like the plain one.
            const mu::Document source = mu::Document::open_bytes(testutil::make_scans_pdf(scans, storage));
            // The fixture itself displays as the plain scan.
            EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(source, 0, kDpi), expected), 1.0);

            mu::Document dest = mu::Document::new_pdf();
            {
                mu::PageComposer composer(dest);
                // The returned value is the new page's index in dest, 0 for the first page.
                EXPECT_EQ(composer.add_upright_page(source, 0), 0);
                composer.finish();
            }
            const mu::Document copy = reopen(dest);
            const mu::PageGeometry g = mu::page_geometry(copy, 0);
            EXPECT_EQ(g.rotation, 0);
            // For every rotation and margin the copy is the displayed scan's 400 x 600: the margin
            // outside the crop box is not kept and the rotation is baked into the content.
            EXPECT_DOUBLE_EQ(g.media_box.width(), 400);
            EXPECT_DOUBLE_EQ(g.media_box.height(), 600);
            EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(copy, 0, kDpi), expected), 1.0);
        }
    }
}

// The clip, turned counter-clockwise by the angle, is what the new page shows.
TEST(MupdfCompose, PlacementTurnsTheClip)
{
    const mu::Document source =
        mu::Document::open_bytes(testutil::make_scans_pdf(testutil::booklet_scans(1, false)));   // 600 x 400
    const GreyImage whole = testutil::render_grey(source, 0, kDpi);
    // At 0.5 px per point, pixels 0..150 x 0..200 are the clip's 300 x 400 points.
    const GreyImage left = testutil::crop(whole, 0, 0, 150, 200);   // clip (0, 0, 300, 400)
    for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        const bool sideways = angle % 180 != 0;
        // A quarter turn makes the 300 x 400 clip 400 wide and 300 high, so the target takes that
        // shape and the clip fills it unscaled.
        const double w = sideways ? 400 : 300, h = sideways ? 300 : 400;
        mu::Document dest = mu::Document::new_pdf();
        {
            mu::PageComposer composer(dest);
            // Fields in order: source document, page index, clip in source points, target
            // rectangle on the new page, angle.
            composer.add_page(w, h, {mu::Placement{&source, 0, {0, 0, 300, 400}, {0, 0, w, h}, angle}});
            composer.finish();
        }
        const mu::Document out = reopen(dest);
        const GreyImage shown = testutil::render_grey(out, 0, kDpi);
        // Only turns with the page's shape are compared; the one a half turn away must differ
        // clearly, so an image turned the wrong way would fail rather than pass.
        for (int other : {0, 90, 180, 270}) {
            const double diff = testutil::mean_abs_diff(shown, testutil::turn_ccw(left, other));
            if (other == angle) {
                EXPECT_LT(diff, 1.0);
            } else if (other % 180 == angle % 180) {
                EXPECT_GT(diff, 5.0) << "looks turned by " << other;
            }
        }
        // Only the clip is seen: the right half's label is hidden.
        const std::string text = mu::page_text(out, 0, true);
        EXPECT_EQ(testutil::page_labels(text), std::vector<int>{2});
    }
}

// Two clips of one page share one form XObject; a clip smaller than its target
// is scaled to fit and centred.
TEST(MupdfCompose, ClipsOfOnePageShareOneForm)
{
    const mu::Document source =
        mu::Document::open_bytes(testutil::make_scans_pdf(testutil::booklet_scans(2, false)));
    mu::Document dest = mu::Document::new_pdf();
    {
        mu::PageComposer composer(dest);
        // The right half goes to the left of the new page and the left half to the right, so both
        // halves of page 0 are placed.
        composer.add_page(600, 400, {mu::Placement{&source, 0, {300, 0, 600, 400}, {0, 0, 300, 400}, 0},
                                     mu::Placement{&source, 0, {0, 0, 300, 400}, {300, 0, 600, 400}, 0}});
        // A third clip of source page 0, on another page, still uses page 0's form.
        composer.add_page(300, 400, {mu::Placement{&source, 0, {0, 0, 300, 400}, {0, 0, 300, 400}, 0}});
        // Half size, centred in a 600 x 400 page.
        composer.add_page(600, 400, {mu::Placement{&source, 1, {0, 0, 600, 400}, {0, 0, 600, 200}, 0}});
        composer.finish();
    }
    mu::PdfWriteOptions opts;
    // Written with garbage collection so that only objects still in use are counted.
    opts.garbage = 1;
    const std::string bytes = dest.write(opts).str();
    // One form per source page used (pages 0 and 1), even though page 0 is placed three times.
    EXPECT_EQ(count_matches(bytes, "/Subtype\\s*/Form"), 2);

    const mu::Document out = mu::Document::open_bytes(bytes);
    ASSERT_EQ(out.page_count(), 3);
    EXPECT_EQ(testutil::page_labels(mu::page_text(out, 0, true)), (std::vector<int>{1, 4}));
    // Without the clip filter the hidden halves come back too.
    EXPECT_EQ(testutil::page_labels(mu::page_text(out, 0, false)).size(), 4u);

    // Page 3 at 36 dpi is 300 x 200 px; the scan lands scaled by half in x 75..225, y 0..100.
    const GreyImage scan = testutil::render_grey(source, 1, 18);   // 150 x 100 px
    const GreyImage small = testutil::render_grey(out, 2, kDpi);
    EXPECT_LT(testutil::mean_abs_diff(testutil::crop(small, 75, 0, 225, 100), scan), 3.0);
    // Outside x 75..225 and below y 100 the page is left white; the bounds keep about 5 pixels off
    // the scan's edges.
    EXPECT_GT(testutil::mean_grey(small, 0, 0, 70, 200), 254);
    EXPECT_GT(testutil::mean_grey(small, 230, 0, 300, 200), 254);
    EXPECT_GT(testutil::mean_grey(small, 0, 105, 300, 200), 254);
}

// Composing into a source itself: afterwards the document holds only the new
// pages; its old pages, catalogue entries and information are not written.
TEST(MupdfCompose, RebuildingASourceKeepsOnlyTheComposedPages)
{
    // Two JPEG pages, each 200 x 100 points.
    const std::string jpeg_pdf = testutil::make_jpeg_scans_pdf(2, 200, 100);
    mu::Document source = mu::Document::open_bytes(jpeg_pdf);
    ASSERT_EQ(source.page_count(), 2);
    mu::set_document_info(source, {{"Title", "old title"}});
    {
        mu::PageComposer composer(source);
        // Pages 1 then 0, each split into its left and right 100 x 100 halves, give four new
        // pages: page 1 left, page 1 right, page 0 left, page 0 right.
        for (int page : {1, 0}) {
            composer.add_page(100, 100, {mu::Placement{&source, page, {0, 0, 100, 100}, {0, 0, 100, 100}, 0}});
            composer.add_page(100, 100, {mu::Placement{&source, page, {100, 0, 200, 100}, {0, 0, 100, 100}, 0}});
        }
        // Reading the old pages still works until finished.
        EXPECT_EQ(source.page_count(), 2);
        composer.finish();
        // After finish the composer refuses more pages.
        EXPECT_THROW(composer.add_upright_page(source, 0), mu::MuError);
    }
    EXPECT_EQ(source.page_count(), 4);
    // The info dictionary set before composing is not carried over.
    EXPECT_EQ(mu::metadata(source, "info:Title"), "");

    mu::PdfWriteOptions opts;
    opts.garbage = 4;
    opts.compress = true;
    const std::string bytes = source.write(opts).str();
    // Two images although each is placed twice: every JPEG is written once.
    EXPECT_EQ(count_matches(bytes, "/Subtype\\s*/Image"), 2);
    EXPECT_EQ(count_matches(bytes, "/Type\\s*/Page\\b"), 4);
    // Staying within 2000 bytes of the input shows the image data is not written twice.
    EXPECT_LT(bytes.size(), jpeg_pdf.size() + 2000);

    const mu::Document out = mu::Document::open_bytes(bytes);
    const mu::Document original = mu::Document::open_bytes(jpeg_pdf);
    const GreyImage second = testutil::render_grey(original, 1, 72);
    // New page 1 is the right half of old page 1; at 72 dpi one pixel is one point, so that half
    // is pixels 100..200.
    EXPECT_LT(testutil::mean_abs_diff(testutil::render_grey(out, 1, 72), testutil::crop(second, 100, 0, 200, 100)), 1.0);
}

// An owner password alone: the source rebuilt in place keeps its protection,
// and a new document built from it takes that protection on.
TEST(MupdfCompose, OwnerProtectedSourceKeepsItsProtection)
{
    QTemporaryDir dir;
    for (const auto &c : testutil::write_owner_protected_sources(dir.path())) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.protection, "");
        // Writes doc to its own file, then checks the protection read back matches the case's, the
        // file verifies, and page 0 shows only label 2 (source page 1).
        const auto written_keeps_it = [&](const mu::Document &doc, const char *as) {
            const QString path = dir.filePath(QString(c.name) + as);
            testutil::write_file(path, doc.write({.garbage = 4}).str());
            EXPECT_EQ(testutil::protection_of(path), c.protection);
            EXPECT_NO_THROW(mu::verify_pdf_file(path, 1));
            EXPECT_EQ(testutil::page_labels(mu::page_text(mu::Document::open(path.toStdString()), 0, true)),
                      std::vector<int>{2});
        };
        mu::Document source = mu::Document::open(c.path.toStdString());
        // Only an owner password is set, so the source opens without one.
        ASSERT_FALSE(source.needs_password());
        mu::Document fresh = mu::Document::new_pdf();
        {
            mu::PageComposer composer(fresh);
            composer.add_upright_page(source, 1);
            composer.finish();
        }
        {
            mu::PageComposer rebuilt(source);
            rebuilt.add_upright_page(source, 1);
            rebuilt.finish();
        }
        // The source was rebuilt in place, so it carries its own protection into the written file.
        written_keeps_it(source, "-rebuilt.pdf");
        mu::take_protection(fresh, source);
        // Taking protection a second time onto the same document is refused.
        EXPECT_THROW(mu::take_protection(fresh, source), mu::MuError);
        written_keeps_it(fresh, "-new.pdf");
    }
    // An unprotected source gives nothing.
    const mu::Document plain = mu::Document::open_bytes(make_text_pdf({"PAGE 1"}));
    mu::Document fresh = mu::Document::new_pdf();
    mu::take_protection(fresh, plain);
    // Nothing is taken from an unprotected source, so the written copy reports no encryption.
    EXPECT_EQ(mu::metadata(reopen(fresh), "encryption"), "None");
}

TEST(MupdfCompose, DocumentInfoOnANewDocument)
{
    mu::Document doc = mu::Document::new_pdf();
    {
        mu::PageComposer composer(doc);
        const mu::Document source = mu::Document::open_bytes(make_text_pdf({"PAGE 1"}));
        composer.add_upright_page(source, 0);
        composer.finish();
    }
    // Info is set after composing and must survive writing; the non-ASCII title checks that UTF-8
    // text round-trips, and the unset Subject reads empty.
    mu::set_document_info(doc, {{"Title", "Hồ Sơ"}, {"Author", "VELMORAN"}});
    const mu::Document again = reopen(doc);
    EXPECT_EQ(mu::metadata(again, "info:Title"), "Hồ Sơ");
    EXPECT_EQ(mu::metadata(again, "info:Author"), "VELMORAN");
    EXPECT_EQ(mu::metadata(again, "info:Subject"), "");
}

TEST(MupdfCompose, BadPlacementsAreRefused)
{
    const mu::Document source = mu::Document::open_bytes(make_text_pdf({"PAGE 1"}));
    mu::Document dest = mu::Document::new_pdf();
    mu::PageComposer composer(dest);
    // Refused in turn: an angle that is not a quarter turn, a clip with no width (x0 = x1 = 0),
    // and page 7 of a one-page source.
    EXPECT_THROW(composer.add_page(100, 100, {mu::Placement{&source, 0, {0, 0, 10, 10}, {0, 0, 100, 100}, 45}}),
                 mu::MuError);
    EXPECT_THROW(composer.add_page(100, 100, {mu::Placement{&source, 0, {0, 0, 0, 10}, {0, 0, 100, 100}, 0}}),
                 mu::MuError);
    EXPECT_THROW(composer.add_page(100, 100, {mu::Placement{&source, 7, {0, 0, 10, 10}, {0, 0, 100, 100}, 0}}),
                 mu::MuError);
    // A refused add_page adds no page to dest.
    EXPECT_EQ(dest.page_count(), 0);
}

}  // namespace
