// The passes of the size-compliance engine, each on PDFs made here.

#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/sizing/size_engine.h"
#include "pdf/sizing/size_internal.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"
#include "support/stdout_capture.h"

#include <QByteArray>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

std::string flate(const std::string &raw)
{
    return qCompress(QByteArray::fromStdString(raw)).mid(4).toStdString();   // a plain zlib stream
}

std::string image_dict(int w, int h, bool colour = false, const std::string &extra = "")
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
           " /BitsPerComponent 8 /ColorSpace " + (colour ? "/DeviceRGB" : "/DeviceGray") + " /Filter /DCTDecode " +
           extra;
}

// One page drawing one image with the given matrix (not drawn when cm is empty).
std::string placed_image_pdf(const std::string &dict, const std::string &data, const std::string &cm)
{
    PdfBuilder pdf;
    const int image = pdf.add_stream(dict, data);
    pdf.add_page(595, 842, cm.empty() ? std::string() : "q " + cm + " cm /Im0 Do Q", "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    return pdf.build();
}

struct Written {
    QTemporaryDir dir;
    QString in;
    QString out;
    explicit Written(const std::string &pdf)
    {
        in = dir.filePath("in.pdf");
        out = dir.filePath("out.pdf");
        testutil::write_file(in, pdf);
    }
};

mu::PageImage only_image(const QString &path, int page = 0)
{
    mu::Document doc = mu::Document::open(path.toStdString());
    const auto images = mu::list_page_images(doc, page);
    EXPECT_EQ(images.size(), 1u);
    return images.empty() ? mu::PageImage{} : images[0];
}

struct ScaleCase {
    const char *name;
    int width, height;
    const char *cm;
    int expected_width, expected_height;
};

class XrefsScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(XrefsScale, OneFactorFromTheDrawnResolution)
{
    const ScaleCase &c = GetParam();
    Written f(placed_image_pdf(image_dict(c.width, c.height), padded_jpeg(c.width, c.height, 200000), c.cm));
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 2));
    const mu::PageImage image = only_image(f.out);
    EXPECT_EQ(image.width, c.expected_width);
    EXPECT_EQ(image.height, c.expected_height);
    EXPECT_LT(image.stored_size, 200000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XrefsScale,
    ::testing::Values(
        // About 300 dpi over a whole A4 page, level 2 cap 140.
        ScaleCase{"a4_300dpi", 2480, 3508, "595 0 0 842 0 0", 1156, 1636},
        // Not found drawn: an A4 page is assumed.
        ScaleCase{"not_drawn", 2480, 3508, "", 1156, 1636},
        // A thin strip: the shorter side stops at 100 px, the width follows the same factor.
        ScaleCase{"thin_strip", 3000, 150, "595 0 0 30 0 400", 2000, 100},
        // A quarter-turned placement: 500 pt along the image's width, 250 pt along its height (144 dpi).
        ScaleCase{"turned", 1000, 500, "0 500 -250 0 300 100", 972, 486},
        // Already under the cap: kept at its size.
        ScaleCase{"low_resolution", 600, 400, "595 0 0 397 0 0", 600, 400}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Xrefs, LeavesStencilsSmallTransparentAndLargerJpegs)
{
    PdfBuilder pdf;
    const int smask = pdf.add_stream("/Type /XObject /Subtype /Image /Width 500 /Height 500 /BitsPerComponent 8 "
                                     "/ColorSpace /DeviceGray",
                                     std::string(250000, '\x80'));
    const std::string mask_ref = "/SMask " + std::to_string(smask) + " 0 R";
    const int small_transparent = pdf.add_stream(image_dict(500, 500, false, mask_ref), padded_jpeg(500, 500, 300000));
    const int large_transparent = pdf.add_stream(image_dict(500, 500, false, mask_ref), padded_jpeg(500, 500, 400000));
    std::mt19937 rng(5);
    std::string bits(500000, '\0');
    for (char &c : bits)
        c = static_cast<char>(rng());
    const std::string stencil_data = flate(bits);
    const int stencil = pdf.add_stream("/Type /XObject /Subtype /Image /Width 2000 /Height 2000 /ImageMask true "
                                       "/BitsPerComponent 1 /Filter /FlateDecode",
                                       stencil_data);
    const std::string tight = scan_jpeg(400, 400, false, 15, 20);
    const int tight_jpeg = pdf.add_stream(image_dict(400, 400), tight);
    auto draw = [](const char *name, const char *cm) { return std::string("q ") + cm + " cm /" + name + " Do Q\n"; };
    pdf.add_page(595, 842,
                 draw("A", "500 0 0 500 0 0") + draw("B", "500 0 0 500 0 0") + draw("C", "595 0 0 842 0 0") +
                     draw("D", "400 0 0 400 0 0"),
                 "<< /XObject << /A " + std::to_string(small_transparent) + " 0 R /B " +
                     std::to_string(large_transparent) + " 0 R /C " + std::to_string(stencil) + " 0 R /D " +
                     std::to_string(tight_jpeg) + " 0 R >> >>");
    Written f(pdf.build());
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 2));

    mu::Document doc = mu::Document::open(f.out.toStdString());
    const auto images = mu::list_page_images(doc, 0);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].stored_size, 300000u);   // small transparent: untouched
    EXPECT_LT(images[1].stored_size, 400000u);   // transparent but large: recompressed
    EXPECT_TRUE(images[1].has_smask);
    EXPECT_TRUE(images[2].is_stencil);           // stencil mask: never recompressed
    EXPECT_EQ(images[2].stored_size, stencil_data.size());
    EXPECT_EQ(images[2].width, 2000);
    EXPECT_EQ(images[3].stored_size, tight.size());   // a larger JPEG is not taken
}

TEST(Xrefs, SharedImageHandledOnceOnTargetedPagesWithProgressForAll)
{
    PdfBuilder pdf;
    const int shared = pdf.add_stream(image_dict(2480, 3508), padded_jpeg(2480, 3508, 300000));
    const int own = pdf.add_stream(image_dict(2480, 3508), padded_jpeg(2480, 3508, 300000, 9));
    const std::string draw = "q 595 0 0 842 0 0 cm /Im0 Do Q";
    pdf.add_page(595, 842, draw, "<< /XObject << /Im0 " + std::to_string(own) + " 0 R >> >>");
    pdf.add_page(595, 842, draw, "<< /XObject << /Im0 " + std::to_string(shared) + " 0 R >> >>");
    pdf.add_page(595, 842, draw, "<< /XObject << /Im0 " + std::to_string(shared) + " 0 R >> >>");
    Written f(pdf.build());

    std::vector<std::pair<int, int>> calls;
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 2, [&](int cur, int total) { calls.emplace_back(cur, total); },
                                    std::nullopt, std::nullopt, std::set<int>{2}));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(only_image(f.out, 0).width, 2480);   // not targeted
    EXPECT_EQ(only_image(f.out, 1).width, 1156);   // the shared image serves both pages
    EXPECT_EQ(only_image(f.out, 2).width, 1156);
}

TEST(Xrefs, OverridesAndFailures)
{
    Written f(placed_image_pdf(image_dict(2480, 3508), padded_jpeg(2480, 3508, 300000), "595 0 0 842 0 0"));
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 1, {}, 72, 40, std::nullopt, 2));
    EXPECT_EQ(only_image(f.out).width, 595);
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 3));
    EXPECT_EQ(only_image(f.out).width, 785);
    ASSERT_TRUE(sizing::_compress_pdf_xrefs(f.in, f.out, 9));   // unknown level: level 2's row
    EXPECT_EQ(only_image(f.out).width, 1156);

    testutil::write_file(f.in, std::string("not a pdf"));
    StdoutCapture capture;
    EXPECT_FALSE(sizing::_compress_pdf_xrefs(f.in, f.dir.filePath("x.pdf")));
    EXPECT_NE(capture.finish().find("Lỗi nén ảnh xref PDF: "), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("x.pdf")));
}

// count grey scanned pages of 620 x 877, stored at quality, each its own picture.
std::vector<FixturePage> grey_scan_pages(int count, int quality)
{
    std::vector<FixturePage> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(jpeg_page(scan_jpeg(620, 877, false, quality, 0.3, static_cast<unsigned>(i + 1)), 620, 877, false));
    return pages;
}

// What the image pass writes without a bound (the output is removed again).
QByteArray unbounded_pass(const Written &f, const compliance::ImageTier &tier)
{
    EXPECT_TRUE(compliance::recompress_images(f.in, f.out, tier, {}, std::nullopt,
                                              std::numeric_limits<std::int64_t>::max()));
    const QByteArray bytes = testutil::read_file(f.out);
    QFile::remove(f.out);
    return bytes;
}

TEST(Xrefs, GivesUpOnceItsImagesCannotBeatTheBound)
{
    Written f(fixture_pdf(grey_scan_pages(8, 95)));
    const compliance::ImageTier tier{150, 60, 0};
    const QByteArray full = unbounded_pass(f, tier);

    // A bound the whole file beats changes nothing; one a few pages reach ends the pass there.
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, tier, {}, std::nullopt, full.size()));
    EXPECT_EQ(testutil::read_file(f.out), full);
    QFile::remove(f.out);
    int reported = 0;
    EXPECT_FALSE(compliance::recompress_images(f.in, f.out, tier, [&](int, int) { ++reported; }, std::nullopt,
                                               full.size() / 4));
    EXPECT_FALSE(QFileInfo::exists(f.out));
    EXPECT_GE(reported, 2);
    EXPECT_LT(reported, 8);
}

TEST(Xrefs, ImagesKeptAsStoredCountTowardsTheBound)
{
    // Pictures stored at a low quality: encoded again at a high one they come
    // out larger, so the pass keeps them as they are.
    std::vector<FixturePage> pages;
    std::int64_t stored = 0;
    for (int i = 0; i < 8; ++i) {
        std::string jpeg = scan_jpeg(620, 877, false, 20, 0.3, static_cast<unsigned>(i + 1));
        stored += static_cast<std::int64_t>(jpeg.size());
        pages.push_back(jpeg_page(std::move(jpeg), 620, 877, false));
    }
    Written f(fixture_pdf(pages));
    const compliance::ImageTier tier{150, 95, 0};
    int reported = 0;
    EXPECT_FALSE(compliance::recompress_images(f.in, f.out, tier, [&](int, int) { ++reported; }, std::nullopt,
                                               stored / 4));
    EXPECT_FALSE(QFileInfo::exists(f.out));
    EXPECT_GE(reported, 2);
    EXPECT_LT(reported, 8);

    // Without a bound the file holds them unchanged.
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, tier, {}, std::nullopt,
                                              std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(static_cast<std::int64_t>(only_image(f.out, 3).stored_size),
              static_cast<std::int64_t>(only_image(f.in, 3).stored_size));
}

TEST(Xrefs, ABoundKnownLateDecidesAsOneKnownFromTheStart)
{
    Written f(fixture_pdf(grey_scan_pages(6, 95)));
    const compliance::ImageTier tier{150, 60, 0};
    const QByteArray full = unbounded_pass(f, tier);

    // The bound becomes known only once every page is done, from another thread.
    struct Case {
        std::int64_t bound;
        bool kept;
    };
    for (const Case &c : {Case{full.size() / 4, false}, Case{full.size() + 1, true}}) {
        std::promise<std::int64_t> known;
        std::thread teller;
        const bool kept = compliance::recompress_images(
            f.in, f.out, tier,
            [&](int current, int total) {
                if (current == total)
                    teller = std::thread([&] { known.set_value(c.bound); });
            },
            std::nullopt, known.get_future().share());
        teller.join();
        EXPECT_EQ(kept, c.kept) << c.bound;
        EXPECT_EQ(QFileInfo::exists(f.out), c.kept);
        if (c.kept) {
            EXPECT_EQ(testutil::read_file(f.out), full);
        }
        QFile::remove(f.out);
    }
}

// A bound known late that can be no less than a least: once the pass's images
// reach the least it waits to know the bound, so it gives up on the page where
// one known from the start makes it give up.
TEST(Xrefs, ABoundKnownLateIsWaitedForOnceTheImagesReachTheLeastItCanBe)
{
    Written f(fixture_pdf(grey_scan_pages(6, 95)));
    const compliance::ImageTier tier{150, 60, 0};
    const std::int64_t bound = unbounded_pass(f, tier).size() / 4;
    int from_start = 0;
    EXPECT_FALSE(compliance::recompress_images(f.in, f.out, tier, [&](int, int) { ++from_start; }, std::nullopt,
                                               compliance::known_bound(bound)));
    ASSERT_LT(from_start, 6);

    // Told once the last page is reported, or after a while if the pass waits first.
    std::promise<std::int64_t> known;
    std::mutex m;
    std::condition_variable last_page;
    bool at_last = false;
    std::thread teller([&] {
        std::unique_lock<std::mutex> lock(m);
        last_page.wait_for(lock, std::chrono::milliseconds(100), [&] { return at_last; });
        known.set_value(bound);
    });
    int late = 0;
    const bool kept = compliance::recompress_images(
        f.in, f.out, tier,
        [&](int current, int total) {
            ++late;
            if (current == total) {
                std::lock_guard<std::mutex> lock(m);
                at_last = true;
                last_page.notify_one();
            }
        },
        std::nullopt, compliance::LateBound(known.get_future().share(), bound / 2));
    teller.join();
    EXPECT_FALSE(kept);
    EXPECT_EQ(late, from_start);
    EXPECT_FALSE(QFileInfo::exists(f.out));
}

// The bytes a pass over every page wrote, page by page, as it handed them to facts.
std::int64_t total_written(const compliance::InputFacts &facts, std::size_t pass)
{
    std::int64_t total = 0;
    for (std::int64_t bytes : facts.written.at(pass).pages)
        total += bytes;
    return total;
}

constexpr std::int64_t kNoBound = std::numeric_limits<std::int64_t>::max();

TEST(Xrefs, AStrongerPassOfTheCallForeseesWhatThePagesToComeWillHold)
{
    Written f(fixture_pdf(grey_scan_pages(8, 95)));
    const compliance::ImageTier strong{95, 50, 0}, weak{150, 60, 0};
    ASSERT_TRUE(compliance::no_larger_at(strong, weak));
    ASSERT_FALSE(compliance::no_larger_at(weak, strong));
    compliance::InputFacts weak_first;
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, weak, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &weak_first));
    compliance::InputFacts facts;
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt,
                                              compliance::known_bound(kNoBound), &facts));
    QFile::remove(f.out);
    const std::int64_t strong_bytes = total_written(facts, 0);
    for (std::size_t page = 0; page < 8; ++page)
        ASSERT_GT(weak_first.written[0].pages[page], facts.written[0].pages[page]) << page;

    // The stronger pass's pictures reach the bound: the weaker one gives up before its first page.
    int reported = 0;
    EXPECT_FALSE(compliance::recompress_images(f.in, f.out, weak, [&](int, int) { ++reported; }, std::nullopt,
                                               compliance::known_bound(strong_bytes), &facts));
    EXPECT_EQ(reported, 0);
    EXPECT_FALSE(QFileInfo::exists(f.out));
    // Alone, it encodes pages until its own pictures reach it.
    compliance::InputFacts alone;
    EXPECT_FALSE(compliance::recompress_images(f.in, f.out, weak, [&](int, int) { ++reported; }, std::nullopt,
                                               compliance::known_bound(strong_bytes), &alone));
    EXPECT_GE(reported, 2);
    // A weaker pass foresees nothing of a stronger one.
    EXPECT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt,
                                              compliance::known_bound(strong_bytes + 1), &weak_first));
}

// The image passes of a call decode each stored JPEG once: what the first
// decoded is kept, within a budget, and a later pass reads it instead of
// decoding the image again, writing what it would have written.
TEST(Xrefs, AnImagePassOfTheCallDecodesEachStoredPictureOnce)
{
    Written f(fixture_pdf(grey_scan_pages(4, 95)));
    const compliance::ImageTier strong{95, 50, 0}, weak{150, 60, 0};
    compliance::InputFacts alone;
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &alone));
    const QByteArray strong_alone = testutil::read_file(f.out);
    std::vector<int> nums;
    {
        mu::Document doc = mu::Document::open(f.in.toStdString());
        for (int page = 0; page < 4; ++page)
            nums.push_back(mu::list_page_images(doc, page).at(0).num);
    }

    compliance::InputFacts facts;
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, weak, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &facts));
    for (int num : nums) {
        const auto kept = facts.decoded->find(num);
        ASSERT_TRUE(kept) << num;
        EXPECT_EQ(kept->width, 620);
        EXPECT_EQ(kept->height, 877);
        EXPECT_EQ(kept->components, 1);
    }
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &facts));
    EXPECT_EQ(testutil::read_file(f.out), strong_alone);

    // A plain white picture kept for the second page's image is what the pass encodes there.
    compliance::InputFacts white;
    auto picture = std::make_shared<compliance::DecodedPictures::Picture>();
    picture->samples.assign(620 * 877, 255);
    picture->width = 620;
    picture->height = 877;
    picture->components = 1;
    white.decoded->keep(nums[1], picture);
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &white));
    EXPECT_LT(only_image(f.out, 1).stored_size * 5, only_image(f.out, 0).stored_size);

    // A budget of one picture keeps one.
    compliance::InputFacts tight;
    tight.decoded = std::make_shared<compliance::DecodedPictures>(620 * 877 + 1);
    ASSERT_TRUE(compliance::recompress_images(f.in, f.out, strong, {}, std::nullopt, compliance::known_bound(kNoBound),
                                              &tight));
    EXPECT_EQ(std::count_if(nums.begin(), nums.end(), [&](int num) { return tight.decoded->find(num) != nullptr; }), 1);
    EXPECT_EQ(testutil::read_file(f.out), strong_alone);
}

TEST(Xrefs, EqualImagesCountOnceTowardsTheBound)
{
    const std::string jpeg = scan_jpeg(620, 877, false, 95, 0.3);
    Written one(fixture_pdf({jpeg_page(jpeg, 620, 877, false)}));
    const compliance::ImageTier tier{150, 60, 0};
    ASSERT_TRUE(compliance::recompress_images(one.in, one.out, tier, {}, std::nullopt,
                                              std::numeric_limits<std::int64_t>::max()));
    const std::int64_t image = static_cast<std::int64_t>(only_image(one.out).stored_size);

    // Two objects of the same picture are one image in the file written.
    Written two(fixture_pdf({jpeg_page(jpeg, 620, 877, false), jpeg_page(jpeg, 620, 877, false)}));
    EXPECT_TRUE(compliance::recompress_images(two.in, two.out, tier, {}, std::nullopt, image * 3 / 2));
    EXPECT_LT(QFileInfo(two.out).size(), image * 3 / 2);
}

TEST(Lossless, RewritesOrSaysWhy)
{
    Written f(make_text_pdf({"Mot", "Hai", "Ba"}));
    ASSERT_TRUE(sizing::_compress_pdf_lossless(f.in, f.out));
    mu::Document doc = mu::Document::open(f.out.toStdString());
    EXPECT_EQ(doc.page_count(), 3);

    testutil::write_file(f.in, std::string("garbage"));
    StdoutCapture capture;
    EXPECT_FALSE(sizing::_compress_pdf_lossless(f.in, f.dir.filePath("y.pdf")));
    EXPECT_NE(capture.finish().find("Lỗi nén PDF lossless: "), std::string::npos);
}

TEST(Targeted, KeepsPagesUnderTheLimitWithTheirAnnotations)
{
    FixturePage kept;
    kept.text = "Trang giu nguyen";
    kept.note = true;
    kept.link_to = 2;
    kept.text_field = true;
    FixturePage scan = jpeg_page(padded_jpeg(2480, 3508, 1500000, 3), 2480, 3508, false);
    FixturePage text_scan = jpeg_page(padded_jpeg(2480, 3508, 1500000, 4), 2480, 3508, false);
    text_scan.text = "Lop chu";
    FixtureOptions options;
    options.title = "Ho so dang vien";
    options.outline = true;
    Written f(fixture_pdf({kept, scan, text_scan}, options));

    std::vector<int> pages;
    ASSERT_TRUE(sizing::_compress_pdf_pages_targeted(f.in, f.out, MAX_PAGE_SIZE_BYTES, 2,
                                             [&](int cur, int) { pages.push_back(cur); }));
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    const PageDetails details = get_pdf_page_details(f.out);
    ASSERT_TRUE(details.valid);
    EXPECT_FALSE(details.has_over_page);

    mu::Document doc = mu::Document::open(f.out.toStdString());
    ASSERT_EQ(doc.page_count(), 3);
    const auto annots = mu::list_annotations(doc, 0);
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(annots[1].link_page, 2);
    EXPECT_EQ(annots[2].field_name, "dang_vien.ten");
    // The pure scan became one picture of the page; the page with text kept its text.
    EXPECT_FALSE(mu::page_has_content_to_preserve(doc, 1));
    EXPECT_EQ(mu::list_page_images(doc, 1).size(), 1u);
    EXPECT_TRUE(mu::page_has_content_to_preserve(doc, 2));
    EXPECT_EQ(only_image(f.out, 2).width, 2480 * 110 / 300);
    for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(doc.page_bounds(p).width(), 595, 0.5);
        EXPECT_NEAR(doc.page_bounds(p).height(), 842, 0.5);
    }
    const std::string bytes = testutil::read_file(f.out).toStdString();
    EXPECT_NE(bytes.find("Ho so dang vien"), std::string::npos);
    EXPECT_NE(bytes.find("/Outlines"), std::string::npos);
}

TEST(Targeted, LargePagesRenderAtAReducedResolution)
{
    // A3 (842 x 1191 pt) pure scan at level 1: 145 dpi x sqrt(842/1191) -> 121 dpi.
    Written f(fixture_pdf({jpeg_page(padded_jpeg(3508, 4961, 1500000), 3508, 4961, false, 842, 1191)}));
    ASSERT_TRUE(sizing::_compress_pdf_pages_targeted(f.in, f.out, MAX_PAGE_SIZE_BYTES, 1));
    const mu::PageImage image = only_image(f.out);
    EXPECT_NEAR(image.width, 842.0 * 121 / 72, 2.0);
    EXPECT_NEAR(image.height, 1191.0 * 121 / 72, 2.0);
}

TEST(Targeted, ShrinksOnceWhenNoStepFits)
{
    Written f(fixture_pdf({jpeg_page(scan_jpeg(1240, 1754, true, 90, 25), 1240, 1754, true)}));
    ASSERT_TRUE(sizing::_compress_pdf_pages_targeted(f.in, f.out, 20000, 2));
    const mu::PageImage image = only_image(f.out);
    EXPECT_LT(image.width, 595 * 55 / 72);          // below the last step's size
    EXPECT_GE(image.width, 595 * 55 / 72 * 35 / 100);
}

TEST(SinglePass, RastersPureScansAndRefusesText)
{
    FixturePage scan = jpeg_page(padded_jpeg(1240, 1754, 100000), 1240, 1754, false);
    FixturePage landscape = jpeg_page(padded_jpeg(1754, 1240, 100000, 5), 1754, 1240, false, 842, 595);
    Written f(fixture_pdf({scan, landscape}, FixtureOptions{false, "Tieu de", false}));
    int calls = 0;
    ASSERT_TRUE(sizing::_compress_pdf_single_pass(f.in, f.out, 100, 60, [&](int, int total) {
        ++calls;
        EXPECT_EQ(total, 2);
    }));
    EXPECT_EQ(calls, 2);
    mu::Document doc = mu::Document::open(f.out.toStdString());
    ASSERT_EQ(doc.page_count(), 2);
    EXPECT_NEAR(doc.page_bounds(1).width(), 842, 0.5);
    EXPECT_NEAR(only_image(f.out, 0).width, 595.0 * 100 / 72, 1.0);
    EXPECT_EQ(testutil::read_file(f.out).indexOf("Tieu de"), -1);

    FixturePage text = scan;
    text.text = "Co chu";
    Written g(fixture_pdf({scan, text}));
    EXPECT_FALSE(sizing::_compress_pdf_single_pass(g.in, g.out));
    EXPECT_FALSE(QFileInfo::exists(g.out));
}

TEST(SinglePass, GivesUpOnceItsPicturesCannotBeatTheBound)
{
    Written f(fixture_pdf(grey_scan_pages(8, 80)));
    const compliance::ImageTier tier{50, 60, 0};
    ASSERT_TRUE(compliance::raster_document(f.in, f.out, tier, {}, std::numeric_limits<std::int64_t>::max()));
    const std::int64_t full = QFileInfo(f.out).size();
    QFile::remove(f.out);

    // A bound the whole file beats is no bound; one a few pages reach ends the pass there.
    ASSERT_TRUE(compliance::raster_document(f.in, f.out, tier, {}, full + 1));
    EXPECT_EQ(QFileInfo(f.out).size(), full);
    QFile::remove(f.out);
    int reported = 0;
    EXPECT_FALSE(compliance::raster_document(f.in, f.out, tier, [&](int, int) { ++reported; }, full / 2));
    EXPECT_FALSE(QFileInfo::exists(f.out));
    EXPECT_GE(reported, 2);
    EXPECT_LT(reported, 8);

    // The pages not yet drawn count with the least their pictures can weigh: a
    // bound that the first picture and that least for the rest reach ends the
    // pass at the first page.
    const std::int64_t least_page =
        compliance::least_jpeg_bytes(compliance::least_drawn_pixels(595, tier.dpi),
                                     compliance::least_drawn_pixels(842, tier.dpi), 3, tier.subsampling);
    reported = 0;
    EXPECT_FALSE(compliance::raster_document(f.in, f.out, tier, [&](int, int) { ++reported; }, 8 * least_page + 1));
    EXPECT_FALSE(QFileInfo::exists(f.out));
    EXPECT_EQ(reported, 1);
}

// The pictures of grey_scan_pages(count, quality), each drawn by content of its own.
std::string drawn_scans_pdf(int count, int quality, const std::string &content)
{
    PdfBuilder pdf;
    for (const FixturePage &page : grey_scan_pages(count, quality)) {
        const int image = pdf.add_stream(image_dict(page.pixel_width, page.pixel_height), page.jpeg);
        pdf.add_page(595, 842, content, "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    }
    return pdf.build();
}

TEST(SinglePass, AnImagePassOfTheCallForeseesWhatItsScanPagesWeigh)
{
    const compliance::ImageTier image{40, 50, 0}, raster{50, 60, 0};
    struct Case {
        const char *what;
        std::string pdf;
        bool foreseen;
    };
    const Case cases[] = {
        {"scans", drawn_scans_pdf(8, 80, "q 595 0 0 842 0 0 cm /Im0 Do Q"), true},
        {"scans with a box drawn over them", drawn_scans_pdf(8, 80, "q 595 0 0 842 0 0 cm /Im0 Do Q 1 g 0 0 595 421 re f"),
         false},
        {"pictures on half the page", drawn_scans_pdf(8, 80, "q 595 0 0 421 0 0 cm /Im0 Do Q"), false},
    };
    for (const Case &c : cases) {
        Written f(c.pdf);
        compliance::InputFacts facts;
        ASSERT_TRUE(compliance::recompress_images(f.in, f.out, image, {}, std::nullopt,
                                                  compliance::known_bound(kNoBound), &facts))
            << c.what;
        QFile::remove(f.out);
        const std::int64_t pictures = total_written(facts, 0);
        // A bound the image pass's pictures reach: a raster drawing scans at a finer
        // resolution and quality gives up before it draws a page.
        int reported = 0;
        EXPECT_FALSE(compliance::raster_document(f.in, f.out, raster, [&](int, int) { ++reported; }, pictures, &facts))
            << c.what;
        EXPECT_EQ(reported == 0, c.foreseen) << c.what;
        EXPECT_FALSE(QFileInfo::exists(f.out)) << c.what;
    }
}

TEST(SinglePass, LeastJpegBytesNeverExceedsARealEncode)
{
    struct Case {
        int width, height;
        bool colour;
        int subsampling;
    };
    for (const Case &c : {Case{1, 1, false, 0}, Case{9, 17, true, 0}, Case{64, 48, true, 2}, Case{300, 200, false, 0},
                          Case{301, 199, true, 1}}) {
        const int components = c.colour ? 3 : 1;
        // A flat picture: the smallest JPEG of its size.
        const std::vector<unsigned char> flat(static_cast<std::size_t>(c.width) * c.height * components, 200);
        const std::string jpeg = compliance::encode_jpeg(flat.data(), c.width, c.height, components,
                                                         static_cast<std::ptrdiff_t>(c.width) * components,
                                                         {0, 1, c.subsampling});
        EXPECT_LE(compliance::least_jpeg_bytes(c.width, c.height, components, c.subsampling),
                  static_cast<std::int64_t>(jpeg.size()))
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(compliance::least_jpeg_bytes(0, 100, 3, 0), 0);
    EXPECT_EQ(compliance::least_drawn_pixels(72, 100), 99);
}

}  // namespace
