// Pictures into one PDF (layouts, turns, crops, orientation, transparency,
// failures) and PDF pages into image files (formats, resolutions, names, taken
// names, rotated pages, failures).

#include "codec/image_codec.h"
#include "pdf/convert/image_pdf_convert.h"
#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_images.h"
#include "support/helpers.h"
#include "support/image_fixtures.h"
#include "support/pdf_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

using imgconv::ImageEntry;
using imgconv::ImageFormat;
using imgconv::PageEntry;
using imgconv::PageLayout;

namespace {

// Quadrant edges fall at x 32 and y 16, both on block boundaries, so the sampled quadrant centres
// stay close to their exact colours.
constexpr int W = 64, H = 32;   // quadrants on JPEG's 16-pixel blocks

// The colour of a rendered page at a share of its width and height, as (r, g, b).
cv::Vec3b colour_at(const mu::Document &doc, int page, double fx, double fy)
{
    // At 72 dpi one pixel is one point, and a share maps to a pixel by truncation: fx 0.8 on a
    // 32-pixel-wide page is column 25.
    const cv::Mat rgb = imgconv::render_page_rgb(doc, page, 72);
    return rgb.at<cv::Vec3b>(static_cast<int>(fy * rgb.rows), static_cast<int>(fx * rgb.cols));
}

void expect_near_colour(const cv::Vec3b &got, int r, int g, int b, const char *where)
{
    // A tolerance of 24 per channel absorbs JPEG loss and resampling.
    EXPECT_NEAR(got[0], r, 24) << where;
    EXPECT_NEAR(got[1], g, 24) << where;
    EXPECT_NEAR(got[2], b, 24) << where;
}

// file() writes bytes into the temporary directory and returns the path; reopen passes the path
// through QFile::encodeName so it reaches MuPDF in the local 8-bit encoding.
class ImagesToPdf : public ::testing::Test {
protected:
    QString file(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        testutil::write_file(path, bytes);
        return path;
    }
    mu::Document reopen(const QString &path) { return mu::Document::open(QFile::encodeName(path).toStdString()); }
    QTemporaryDir dir;
};

TEST_F(ImagesToPdf, OriginalPagesTakeTheTurnedPictureAndItsOrientation)
{
    // A JPEG stored sideways with EXIF orientation 6 stands upright; a crop turned by 90 stands turned.
    const imgfix::Raster q = imgfix::quadrants(W, H);
    // Built from H x W (32 x 64) quadrants and tagged orientation 6, it must give a 64 x 32 page,
    // proving the orientation is applied before the page is sized.
    const QString upright_jpeg = file("a.jpg", imgfix::jpeg(imgfix::quadrants(H, W), 6));
    // The left W/2 columns of the quadrants, 32 x 32; the second entry's path names no file, so
    // its page can only come from this crop.
    cv::Mat crop = image_codec::decode_bgr(imgfix::png(q), "q.png")(cv::Rect(0, 0, W / 2, H));   // red over blue
    const std::vector<ImageEntry> entries{{upright_jpeg, 0, {}}, {dir.filePath("x"), 90, crop}};
    const QString out = dir.filePath("out.pdf");
    imgconv::write_images_pdf(entries, PageLayout::Original, 85, out);

    const mu::Document doc = reopen(out);
    ASSERT_EQ(doc.page_count(), 2);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).width(), W);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).height(), H);
    EXPECT_DOUBLE_EQ(doc.page_bounds(1).width(), H);
    // The square crop keeps its 32 x 32 size when turned, so only the colours sampled below show
    // the turn.
    EXPECT_DOUBLE_EQ(doc.page_bounds(1).height(), W / 2);
    // Turned clockwise: the crop's top (red) is now on the right, its bottom (blue) on the left.
    expect_near_colour(colour_at(doc, 1, 0.8, 0.5), 255, 0, 0, "turned crop, right");
    expect_near_colour(colour_at(doc, 1, 0.2, 0.5), 0, 0, 255, "turned crop, left");
}

TEST_F(ImagesToPdf, A4PagesFitAndCentreThePicture)
{
    // A 256 x 128 picture on A4 portrait is scaled to 595 wide and 297.5 high, then centred from y
    // 272.25 to 569.75. That places fy 0.2 above it, 0.4 in its top half, 0.6 in its bottom half
    // and 0.8 below it.
    const QString landscape = file("l.png", imgfix::png(imgfix::quadrants(W * 4, H * 4)));
    const QString out = dir.filePath("a4.pdf");
    imgconv::write_images_pdf({{landscape, 0, {}}}, PageLayout::A4Portrait, 100, out);
    const mu::Document doc = reopen(out);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).width(), 595);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).height(), 842);
    // Scaled to the page width (595 x 297.5), centred: white above and below.
    expect_near_colour(colour_at(doc, 0, 0.5, 0.2), 255, 255, 255, "above");
    expect_near_colour(colour_at(doc, 0, 0.1, 0.4), 255, 0, 0, "top left quadrant");
    expect_near_colour(colour_at(doc, 0, 0.9, 0.6), 255, 255, 0, "bottom right quadrant");
    expect_near_colour(colour_at(doc, 0, 0.5, 0.8), 255, 255, 255, "below");

    // An upright 100 x 400 picture on an 842 x 595 page is fitted by height: 100 * 595 / 400 =
    // 148.75 wide, centred at x (842 - 148.75) / 2.
    const imgconv::Placement l = imgconv::place_picture(PageLayout::A4Landscape, 100, 400);
    EXPECT_DOUBLE_EQ(l.page_width, 842);
    EXPECT_DOUBLE_EQ(l.picture.height(), 595);
    EXPECT_DOUBLE_EQ(l.picture.x0, (842 - 148.75) / 2);
}

// Four channels add alpha. Half-alpha blue over white gives about (128, 128, 255), where over
// black it would be darker, and full transparency gives white.
TEST_F(ImagesToPdf, TransparencyLiesOnWhiteUndarkened)
{
    // Bottom left: blue at half alpha; bottom right: fully transparent.
    const QString png = file("t.png", imgfix::png(imgfix::quadrants(W, H, 4)));
    const QString out = dir.filePath("t.pdf");
    imgconv::write_images_pdf({{png, 0, {}}}, PageLayout::Original, 100, out);
    const mu::Document doc = reopen(out);
    expect_near_colour(colour_at(doc, 0, 0.25, 0.75), 128, 128, 255, "half-transparent blue");
    expect_near_colour(colour_at(doc, 0, 0.75, 0.75), 255, 255, 255, "transparent");
    expect_near_colour(colour_at(doc, 0, 0.25, 0.25), 255, 0, 0, "opaque red");
}

// The first picture is good and the second is broken; the error must name the broken file, the old
// target bytes must stay and only the three files made here may be listed.
TEST_F(ImagesToPdf, AFailureLeavesTheTargetAsItWasAndNoPartialFile)
{
    const QString good = file("g.png", imgfix::png(imgfix::quadrants(W, H)));
    const QString broken = file("b.jpg", "not an image");
    const QString out = file("out.pdf", "old contents");
    try {
        imgconv::write_images_pdf({{good, 0, {}}, {broken, 0, {}}}, PageLayout::Original, 85, out);
        FAIL() << "no error";
    } catch (const EngineError &e) {
        EXPECT_NE(e.message().indexOf("b.jpg"), -1) << e.what();
    }
    EXPECT_EQ(testutil::read_file(out), "old contents");
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"b.jpg", "g.png", "out.pdf"}));

    // A folder in the way is refused, never replaced.
    QDir(dir.path()).mkdir("taken.pdf");
    EXPECT_THROW(imgconv::write_images_pdf({{good, 0, {}}}, PageLayout::Original, 85, dir.filePath("taken.pdf")),
                 EngineError);
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.pdf")).isDir());
}

// The stored picture that an EXIF orientation turns into upright.
cv::Mat stored_for(const cv::Mat &upright, int orientation)
{
    cv::Mat out;
    switch (orientation) {
    case 2: cv::flip(upright, out, 1); return out;
    case 3: cv::rotate(upright, out, cv::ROTATE_180); return out;
    case 4: cv::flip(upright, out, 0); return out;
    case 5: cv::transpose(upright, out); return out;
    case 6: cv::rotate(upright, out, cv::ROTATE_90_COUNTERCLOCKWISE); return out;
    case 7: cv::transpose(upright, out); cv::rotate(out, out, cv::ROTATE_180); return out;
    case 8: cv::rotate(upright, out, cv::ROTATE_90_CLOCKWISE); return out;
    default: return upright.clone();
    }
}

imgfix::Raster raster_of(const cv::Mat &m)
{
    // Copies row by row through ptr so that padded rows of non-continuous Mats, such as ROIs, are
    // skipped; samples keep the Mat's channel order.
    imgfix::Raster r{m.cols, m.rows, m.channels(), {}};
    for (int y = 0; y < m.rows; ++y)
        r.samples.insert(r.samples.end(), m.ptr<std::uint8_t>(y), m.ptr<std::uint8_t>(y) + m.cols * m.channels());
    return r;
}

// Every EXIF orientation, alone and under a turn, in colour and in grey: the
// page shows the picture upright, then turned.
TEST_F(ImagesToPdf, PhotosStandUprightByTheirOrientationThenTheTurn)
{
    const imgfix::Raster q = imgfix::quadrants(W, H);
    // Wraps the fixture's RGB samples in place, with no copy, so q must outlive upright_rgb; the
    // const_cast only lets cv::Mat point at them. Since the Mat holds RGB, grey is made with
    // RGB2GRAY.
    const cv::Mat upright_rgb(H, W, CV_8UC3, const_cast<std::uint8_t *>(q.samples.data()));
    cv::Mat upright_grey;
    cv::cvtColor(upright_rgb, upright_grey, cv::COLOR_RGB2GRAY);
    const struct {
        int orientation;
        int angle;
        bool grey;
    } cases[] = {{1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 0, false}, {5, 0, false}, {6, 0, false},
                 {7, 0, false}, {8, 0, false}, {6, 90, false}, {1, 270, false}, {8, 180, true}, {1, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", turn " + std::to_string(c.angle) +
                     (c.grey ? ", grey" : ", colour"));
        const cv::Mat &upright = c.grey ? upright_grey : upright_rgb;
        const QString photo = file("p.jpg", imgfix::jpeg(raster_of(stored_for(upright, c.orientation)), c.orientation));
        const QString out = dir.filePath("p.pdf");
        // The output is removed each round so every case is checked against the file it writes
        // itself.
        QFile::remove(out);
        imgconv::write_images_pdf({{photo, c.angle, {}}}, PageLayout::Original, 95, out);

        // Upright turned clockwise by the case's angle; the Mat holds RGB, so its pixels compare
        // directly with the RGB render.
        cv::Mat expected = imgconv::turn_clockwise(upright, c.angle);   // r, g, b as rendered
        if (c.grey)
            cv::cvtColor(expected, expected, cv::COLOR_GRAY2RGB);
        const mu::Document doc = reopen(out);
        ASSERT_EQ(doc.page_count(), 1);
        // With the Original layout the page size in points equals the turned picture's size in
        // pixels.
        EXPECT_DOUBLE_EQ(doc.page_bounds(0).width(), expected.cols);
        EXPECT_DOUBLE_EQ(doc.page_bounds(0).height(), expected.rows);
        // Samples sit at quadrant centres, away from the edges that JPEG blurs.
        for (const double fx : {0.25, 0.75})
            for (const double fy : {0.25, 0.75}) {
                const cv::Vec3b want =
                    expected.at<cv::Vec3b>(static_cast<int>(fy * expected.rows), static_cast<int>(fx * expected.cols));
                expect_near_colour(colour_at(doc, 0, fx, fy), want[0], want[1], want[2], "quadrant");
            }
    }
}

// A grey picture is stored grey (one component, DeviceGray), whatever form it
// came in; a colour one stays colour.
TEST_F(ImagesToPdf, GreyPicturesAreStoredGrey)
{
    // Every grey case, whether plain, turned by orientation 6, stored as three equal channels, a
    // PNG, or a colour PNG with a grey crop, must come out DeviceGray; the colour ones must stay
    // DeviceRGB.
    const imgfix::Raster colour = imgfix::quadrants(W, H);
    const imgfix::Raster grey = imgfix::quadrants(W, H, 1);
    const cv::Mat grey_mat(H, W, CV_8UC1, const_cast<std::uint8_t *>(grey.samples.data()));
    imgfix::Raster grey_as_rgb{W, H, 3, {}};
    for (const std::uint8_t v : grey.samples)
        grey_as_rgb.samples.insert(grey_as_rgb.samples.end(), {v, v, v});
    cv::Mat grey_crop;
    // The crop holds grey values in three equal BGR channels, so the writer must judge grey by
    // content, not by channel count.
    cv::cvtColor(imgfix::expected_bgr(grey), grey_crop, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey_crop, grey_crop, cv::COLOR_GRAY2BGR);
    const struct {
        const char *name;
        std::string bytes;
        cv::Mat crop;
        bool grey;
    } cases[] = {{"grey.jpg", imgfix::jpeg(grey), {}, true},
                 {"grey_turned.jpg", imgfix::jpeg(raster_of(stored_for(grey_mat, 6)), 6), {}, true},
                 {"grey_in_colour.jpg", imgfix::jpeg(grey_as_rgb), {}, true},
                 {"grey.png", imgfix::png(grey), {}, true},
                 {"crop.png", imgfix::png(colour), grey_crop, true},
                 {"colour.jpg", imgfix::jpeg(colour), {}, false},
                 {"colour.png", imgfix::png(colour), {}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name, c.bytes);
        const QString out = dir.filePath(QString(c.name) + ".pdf");
        imgconv::write_images_pdf({{path, 0, c.crop}}, PageLayout::Original, 85, out);
        const QByteArray pdf = testutil::read_file(out);
        EXPECT_EQ(pdf.contains("/DeviceGray"), c.grey);
        EXPECT_EQ(pdf.contains("/DeviceRGB"), !c.grey);
        if (c.grey) {   // the same look: the grey levels of the quadrants
            const mu::Document doc = reopen(out);
            const cv::Vec3b top_left = colour_at(doc, 0, 0.25, 0.25);
            // The first sample is the top-left quadrant's level, which the render must match in
            // all three channels.
            const int level = grey.samples[0];
            expect_near_colour(top_left, level, level, level, "top left");
        }
    }
}

// A.pdf has two 144 x 72 pt pages reading 1 and 2; B.pdf has one page reading 3, with /Rotate 90;
// out is an empty subfolder.
class PagesToImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = dir.filePath("A.pdf");
        b = dir.filePath("B.pdf");
        testutil::write_file(a, make_text_pdf({"1", "2"}, 144, 72));
        testutil::write_file(b, make_text_pdf({"3"}, 144, 72, 90));
        QDir(dir.path()).mkdir("out");
        out = dir.filePath("out");
    }
    QTemporaryDir dir;
    QString a, b, out;
};

TEST_F(PagesToImages, EveryFormatAndResolutionWithListPositionNames)
{
    // Fields are pdf path, page index, angle and crop. B's page is third in the list and is named
    // 003, not 001, so the number follows the list position.
    const std::vector<PageEntry> entries{{a, 0, 0, {}}, {a, 1, 0, {}}, {b, 0, 0, {}}};
    const struct {
        ImageFormat format;
        const char *ext;
    } formats[] = {{ImageFormat::Jpeg, "jpg"}, {ImageFormat::Png, "png"}, {ImageFormat::Webp, "webp"}};
    for (const auto &f : formats) {
        for (const int dpi : {300, 200, 150}) {
            SCOPED_TRACE(std::string(f.ext) + " at " + std::to_string(dpi));
            QTemporaryDir target;
            const std::vector<QString> written = imgconv::write_pages_as_images(entries, f.format, dpi, target.path());
            const QString ext = f.ext;
            EXPECT_EQ(testutil::list_dir(target.path()),
                      (QStringList{"A_Trang_001." + ext, "A_Trang_002." + ext, "B_Trang_003." + ext}));
            ASSERT_EQ(written.size(), 3u);
            const cv::Mat first = image_codec::read_bgr(written[0]);
            // 144 x 72 pt at dpi gives 2 * dpi x dpi pixels; B's page, turned by /Rotate 90, is
            // dpi x 2 * dpi.
            EXPECT_EQ(first.cols, 2 * dpi);
            EXPECT_EQ(first.rows, dpi);
            const cv::Mat turned = image_codec::read_bgr(written[2]);   // /Rotate 90: shown upright
            EXPECT_EQ(turned.cols, dpi);
            EXPECT_EQ(turned.rows, 2 * dpi);
        }
    }
}

// Pages drawn a few at a time and encoded where they were drawn give the same
// files as each page drawn, turned and encoded on its own.
TEST_F(PagesToImages, DrawnAFewAtATimeTheFilesAreThoseOfEachPageAlone)
{
    std::vector<PageEntry> entries;
    // Twelve entries: rounds 0 and 2 take A's pages 0 and 1, rounds 1 and 3 take B's page 0, each
    // at angles 0, 90 and 180.
    for (int round = 0; round < 4; ++round)
        for (const int angle : {0, 90, 180})
            entries.push_back({round % 2 ? b : a, round % 2 ? 0 : round / 2, angle, {}});
    const int dpi = 300;
    const std::vector<QString> written = imgconv::write_pages_as_images(entries, ImageFormat::Png, dpi, out);
    ASSERT_EQ(written.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const PageEntry &e = entries[i];
        const cv::Mat alone = imgconv::turn_clockwise(imgconv::render_page_rgb(e.pdf_path, e.page_idx, dpi), e.angle);
        // Bytes must match exactly the single-page route of render, turn, then encode.
        EXPECT_EQ(testutil::read_file(written[i]).toStdString(), imgconv::encode_picture(alone, ImageFormat::Png, dpi));
    }
}

// The resolution a written image states in its own header, in dots per inch
// (x, y): JPEG's JFIF density, PNG's pHYs chunk, the XResolution and
// YResolution of a WEBP's EXIF chunk. (0, 0) when it states none.
struct Stated {
    // Exact comparison works because every value comes from an integer field or is rounded.
    double x = 0, y = 0;
    bool operator==(const Stated &o) const { return x == o.x && y == o.y; }
};

// Reads n bytes big-endian from at: FF D8 FF E0 gives 0xFFD8FFE0.
unsigned be(const QByteArray &b, qsizetype at, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Reads n bytes little-endian, starting from the last one: 01 02 gives 0x0201.
unsigned le(const QByteArray &b, qsizetype at, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Expects SOI and an APP0 marker (bytes 0..3), "JFIF\0" at 6, and units at 13, where 1 means dots
// per inch; densities follow at 14 and 16. Any other layout or unit gives (0, 0).
Stated jfif_density(const QByteArray &b)
{
    // SOI, then the APP0 segment: "JFIF\0", version, units, X and Y density.
    if (b.size() < 18 || be(b, 0, 4) != 0xFFD8FFE0 || b.mid(6, 5) != QByteArray("JFIF\0", 5) || b[13] != 1)
        return {};
    return {double(be(b, 14, 2)), double(be(b, 16, 2))};
}

Stated png_phys(const QByteArray &b)
{
    // Chunks after the 8-byte signature hold a length, a type, the data and a CRC, so the next one
    // starts at 12 + length. The pHYs data holds pixels per metre for x and y, then the unit byte;
    // 11811 * 0.0254 rounds to 300.
    for (qsizetype at = 8; at + 8 <= b.size(); at += 12 + be(b, at, 4))
        if (b.mid(at + 4, 4) == "pHYs" && b[at + 16] == 1)   // unit: metre
            return {std::round(be(b, at + 8, 4) * 0.0254), std::round(be(b, at + 12, 4) * 0.0254)};
    return {};
}

Stated webp_exif(const QByteArray &b)
{
    // After the 12-byte RIFF header, each chunk has a FourCC and a little-endian size, and odd
    // payloads are padded to even: a size of 13 moves on by 8 + 14.
    for (qsizetype at = 12; at + 8 <= b.size(); at += 8 + ((le(b, at + 4, 4) + 1) & ~1u)) {
        if (b.mid(at, 4) != "EXIF")
            continue;
        const QByteArray tiff = b.mid(at + 8, le(b, at + 4, 4));
        // Only little-endian TIFF is read. IFD entries are 12 bytes: tag, type, count, then a
        // value or offset. X and Y resolution (0x011A, 0x011B) are rationals at an offset; the
        // unit (0x0128) sits inline, and 2 means inches. Without inches the result is (0, 0).
        if (!tiff.startsWith("II"))
            return {};
        const unsigned ifd = le(tiff, 4, 4);
        Stated s;
        bool inches = false;
        for (unsigned i = 0, n = le(tiff, ifd, 2); i < n; ++i) {
            const qsizetype e = ifd + 2 + 12 * i;
            const unsigned tag = le(tiff, e, 2), value = le(tiff, e + 8, 4);
            const auto rational = [&] { return double(le(tiff, value, 4)) / le(tiff, value + 4, 4); };
            if (tag == 0x011A)
                s.x = rational();
            else if (tag == 0x011B)
                s.y = rational();
            else if (tag == 0x0128)
                inches = le(tiff, e + 8, 2) == 2;
        }
        return inches ? s : Stated{};
    }
    return {};
}

TEST_F(PagesToImages, EveryImageStatesTheResolutionOfItsPixels)
{
    const struct {
        ImageFormat format;
        Stated (*read)(const QByteArray &);
    } formats[] = {{ImageFormat::Jpeg, jfif_density}, {ImageFormat::Png, png_phys}, {ImageFormat::Webp, webp_exif}};
    const cv::Mat crop(40, 30, CV_8UC3, cv::Scalar(0, 0, 255));
    for (const auto &f : formats) {
        for (const int dpi : {300, 200, 150}) {
            SCOPED_TRACE(imgconv::format_extension(f.format).toStdString() + " at " + std::to_string(dpi));
            QTemporaryDir target;
            // A page rendered at the chosen resolution, and a crop cut at 200 dpi.
            const std::vector<QString> written =
                imgconv::write_pages_as_images({{a, 0, 0, {}}, {a, 1, 90, crop, 200}}, f.format, dpi, target.path());
            ASSERT_EQ(written.size(), 2u);
            const Stated page = f.read(testutil::read_file(written[0]));
            EXPECT_EQ(page.x, dpi);
            EXPECT_EQ(page.y, dpi);
            EXPECT_TRUE(f.read(testutil::read_file(written[1])) == (Stated{200, 200}));
            // The header written must leave the image decodable at its full width.
            EXPECT_EQ(image_codec::read_bgr(written[0]).cols, 2 * dpi) << "still a whole image";
        }
    }
}

TEST_F(PagesToImages, TakenNamesGetANumberAndNothingIsReplaced)
{
    // Both the plain name and its first numbered variant are taken, so the writer must move on to
    // _002 and keep both earlier files.
    testutil::write_file(QDir(out).filePath("A_Trang_001.png"), std::string("earlier"));
    testutil::write_file(QDir(out).filePath("A_Trang_001_001.png"), std::string("earlier too"));
    cv::Mat crop(40, 30, CV_8UC3, cv::Scalar(0, 0, 255));   // blue, RGB
    const std::vector<QString> written =
        imgconv::write_pages_as_images({{a, 0, 90, crop}}, ImageFormat::Png, 300, out);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(QFileInfo(written[0]).fileName(), "A_Trang_001_002.png");
    EXPECT_EQ(testutil::read_file(QDir(out).filePath("A_Trang_001.png")), "earlier");
    const cv::Mat back = image_codec::read_bgr(written[0]);   // the crop, turned, not the page
    // cv::Mat(40, 30) is 40 rows by 30 columns; turned by 90 it gives 40 columns by 30 rows.
    // Reading (255, 0, 0) back as BGR shows the crop's samples were taken as RGB.
    EXPECT_EQ(back.cols, 40);
    EXPECT_EQ(back.rows, 30);
    EXPECT_EQ(back.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 0, 0));
}

TEST_F(PagesToImages, AFailureKeepsWhatWasWrittenAndLeavesNoPartialFile)
{
    // A has two pages, so index 7 fails; the first image written before it stays, the third is
    // never written and no partial file remains.
    const std::vector<PageEntry> entries{{a, 0, 0, {}}, {a, 7, 0, {}}, {a, 1, 0, {}}};
    EXPECT_THROW(imgconv::write_pages_as_images(entries, ImageFormat::Jpeg, 150, out), EngineError);
    EXPECT_EQ(testutil::list_dir(out), QStringList{"A_Trang_001.jpg"});

    // A truncated file makes pdf_page_bounds throw, while A still gives its two boxes.
    testutil::write_file(b, std::string("%PDF-1.4 broken"));
    EXPECT_THROW(imgconv::pdf_page_bounds(b), EngineError);
    const std::vector<mu::PageBox> bounds = imgconv::pdf_page_bounds(a);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_DOUBLE_EQ(bounds[0].width(), 144);
}

}  // namespace

namespace {

// A PDF of scan pages: each drawn by one JPEG of the quadrants (grey or colour)
// filling it, turned by /Rotate, with text over it when asked.
std::string scan_pdf(const std::vector<int> &rotations, int channels, bool with_text)
{
    // One image object is shared by every page; the cm matrix scales the unit square to 144 x 72
    // so the 256 x 128 JPEG fills the page. Optional Helvetica text is drawn over it.
    PdfBuilder b;
    const std::string jpeg = imgfix::jpeg(imgfix::quadrants(256, 128, channels));
    const int image = b.add_stream("/Type /XObject /Subtype /Image /Width 256 /Height 128 /BitsPerComponent 8 "
                                   "/ColorSpace " + std::string(channels == 1 ? "/DeviceGray" : "/DeviceRGB") +
                                       " /Filter /DCTDecode",
                                   jpeg);
    for (const int rotate : rotations) {
        std::string content = "q 144 0 0 72 0 0 cm /Im0 Do Q";
        std::string resources = "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >>";
        if (with_text) {
            content += "\n" + pdf_text_content("TEXT", 10, 30, 24);
            resources += " /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
        }
        // /Rotate is written only for a non-zero turn.
        b.add_page(144, 72, content, resources + " >>", rotate ? "/Rotate " + std::to_string(rotate) : "");
    }
    return b.build();
}

// The mean absolute difference of two 8-bit RGB pictures of one size.
double mean_difference(const cv::Mat &a, const cv::Mat &b)
{
    // Both pictures must have one size and type; the three channel means are averaged.
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff);
    return (m[0] + m[1] + m[2]) / 3;
}

}  // namespace

TEST_F(PagesToImages, ScanPagesDrawnFromTheirJpegMatchMuPdfsDrawing)
{
    // Each turn of the page, grey and colour, at a resolution that averages the
    // JPEG down (100 dpi: 200 x 100 from 256 x 128), one that halves it and one that enlarges it.
    for (const int channels : {1, 3}) {
        const QString path = dir.filePath(QStringLiteral("scan%1.pdf").arg(channels));
        testutil::write_file(path, scan_pdf({0, 90, 180, 270}, channels, false));
        const mu::Document doc = mu::Document::open(QFile::encodeName(path).toStdString());
        for (int page = 0; page < 4; ++page)
            for (const double dpi : {100.0, 64.0, 200.0}) {
                SCOPED_TRACE("channels " + std::to_string(channels) + " page " + std::to_string(page) + " dpi " +
                             std::to_string(dpi));
                // The page must qualify as drawn by one JPEG, so this compares that route with
                // MuPDF's own render.
                ASSERT_TRUE(mu::sole_page_jpeg(doc, page, dpi).has_value());
                const cv::Mat ours = imgconv::render_page_rgb(doc, page, dpi);
                const mu::Pixmap pix = doc.render(page, dpi);
                // Wraps the pixmap's samples without a copy, as three 8-bit channels per pixel at
                // the pixmap's row stride.
                const cv::Mat mupdf(pix.height(), pix.width(), CV_8UC3, const_cast<unsigned char *>(pix.samples()),
                                    static_cast<std::size_t>(pix.stride()));
                ASSERT_EQ(ours.size(), mupdf.size());
                EXPECT_LT(mean_difference(ours, mupdf), 4.0);
            }
    }
}

TEST_F(PagesToImages, APageWithMoreThanItsScanIsDrawnByMuPdf)
{
    const QString path = dir.filePath("text.pdf");
    testutil::write_file(path, scan_pdf({0}, 3, true));
    const mu::Document doc = mu::Document::open(QFile::encodeName(path).toStdString());
    // Text over the scan, or a page with no image at all, leaves no sole JPEG.
    EXPECT_FALSE(mu::sole_page_jpeg(doc, 0, 100).has_value());
    const QString plain = dir.filePath("text_only.pdf");
    testutil::write_file(plain, make_text_pdf({"A"}));
    EXPECT_FALSE(mu::sole_page_jpeg(mu::Document::open(QFile::encodeName(plain).toStdString()), 0, 100).has_value());
}
