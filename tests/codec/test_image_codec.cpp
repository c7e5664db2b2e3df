// Decoding every image format the engines take, orientation, transparency,
// pages, broken and hostile files; the JPEG encoder.

#include "codec/image_codec.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_encoder.h"
#include "codec/orientation.h"
#include "support/damaged_fixtures.h"
#include "support/helpers.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <stdexcept>

#include <jpeglib.h>

#include <sys/stat.h>
#include <unistd.h>

using imgfix::Raster;

namespace {

// Each quadrant is 32 × 16 pixels.
constexpr int W = 64, H = 32;   // quadrants on JPEG's 16-pixel blocks

// Largest difference of one sample, and the mean difference.
struct Difference {
    double max = 0, mean = 0;
};

// absdiff works per sample; reshape(1) makes the result a single channel, which minMaxLoc needs
// and which lets mean cover every sample of every channel.
Difference difference(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    double max = 0;
    cv::minMaxLoc(d.reshape(1), nullptr, &max);
    return {max, cv::mean(d.reshape(1))[0]};
}

// Only EngineError is caught; any other exception goes on to the test, and a call that returns
// gives "no error".
std::string error_of(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EngineError &e) {
        return e.what();
    }
    return "no error";
}

// A format case builds its bytes only when asked and carries the limits on how far the decode may
// stray from the raster written.
struct FormatCase {
    const char *name;
    std::function<std::string()> bytes;
    Raster source;        // what the file holds
    double max_diff;      // lossless: rounding of alpha only
    double mean_diff;
};

// Alpha 0 stays 0 and any other alpha becomes 255, so the expected raster holds only what a GIF
// can store.
Raster opaque(Raster r)   // GIF keeps full transparency only
{
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (std::uint8_t &a = r.at(x, y)[r.channels - 1]; a != 0)
                a = 255;
    return r;
}

// The JPEG cases allow a maximum of 255 because lossy coding may change single samples at quadrant
// edges; their mean limit is what bounds them; 16-bit and alpha cases allow one step of rounding.
std::vector<FormatCase> format_cases()
{
    const Raster rgb = imgfix::quadrants(W, H, 3), rgba = imgfix::quadrants(W, H, 4);
    const Raster grey = imgfix::quadrants(W, H, 1), grey_alpha = imgfix::quadrants(W, H, 2);
    const Raster gif_rgba = opaque(rgba);
    return {
        {"jpeg_rgb", [=] { return imgfix::jpeg(rgb); }, rgb, 255, 5},
        {"jpeg_grey", [=] { return imgfix::jpeg(grey); }, grey, 255, 2},
        {"png_rgb", [=] { return imgfix::png(rgb); }, rgb, 0, 0},
        {"png_rgba", [=] { return imgfix::png(rgba); }, rgba, 1, 1},
        {"png_grey", [=] { return imgfix::png(grey); }, grey, 0, 0},
        {"png_grey_alpha", [=] { return imgfix::png(grey_alpha); }, grey_alpha, 1, 1},
        {"png16_rgb", [=] { return imgfix::png(rgb, 16); }, rgb, 1, 1},
        {"png16_rgba", [=] { return imgfix::png(rgba, 16); }, rgba, 1, 1},
        {"png16_grey", [=] { return imgfix::png(grey, 16); }, grey, 1, 1},
        {"tiff_rgb", [=] { return imgfix::tiff({rgb}); }, rgb, 0, 0},
        {"tiff_rgba", [=] { return imgfix::tiff({rgba}); }, rgba, 1, 1},
        {"tiff_grey", [=] { return imgfix::tiff({grey}); }, grey, 0, 0},
        {"bmp", [=] { return imgfix::bmp(rgb); }, rgb, 0, 0},
        {"gif", [=] { return imgfix::gif(rgb); }, rgb, 0, 0},
        {"gif_transparent", [=] { return imgfix::gif(gif_rgba); }, gif_rgba, 0, 0},
        {"ppm", [=] { return imgfix::pnm(rgb); }, rgb, 0, 0},
        {"pgm", [=] { return imgfix::pnm(grey); }, grey, 0, 0},
        {"webp", [=] { return imgfix::webp(rgb); }, rgb, 0, 0},
        {"webp_rgba", [=] { return imgfix::webp(rgba); }, rgba, 1, 1},
    };
}

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

// Every format gives 8-bit BGR of the file's size, transparency laid over white.
TEST_P(DecodeFormat, GivesTheSourcePixelsOnWhite)
{
    const FormatCase &c = GetParam();
    const std::string bytes = c.bytes();
    // "x" is only the name used in error messages.
    const cv::Mat img = image_codec::decode_bgr(bytes, "x");
    ASSERT_EQ(img.type(), CV_8UC3);
    ASSERT_EQ(img.size(), cv::Size(W, H));
    // The expected image is the source raster in BGR order, with transparency over white.
    const Difference d = difference(img, imgfix::expected_bgr(c.source));
    EXPECT_LE(d.max, c.max_diff);
    EXPECT_LE(d.mean, c.mean_diff);
    // A file holding one picture counts as one.
    EXPECT_EQ(image_codec::picture_count(bytes, "x"), 1);
}

// Each instance is named after its case, so a failure names the format.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat, ::testing::ValuesIn(format_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Half-transparent blue over white is light blue, not the darker colour a
// premultiplied sample would give; fully transparent is white.
TEST(DecodeTransparency, IsLaidOverWhiteOnce)
{
    // As read by the samples below, the bottom-left quadrant is half-transparent blue and the
    // bottom-right is fully transparent.
    const Raster rgba = imgfix::quadrants(W, H, 4);
    for (const std::string &bytes : {imgfix::png(rgba), imgfix::tiff({rgba}), imgfix::webp(rgba)}) {
        const cv::Mat img = image_codec::decode_bgr(bytes, "x");
        // (H − 1, 0) is the bottom-left pixel and (H − 1, W − 1) the bottom-right one.
        const cv::Vec3b half = img.at<cv::Vec3b>(H - 1, 0), clear = img.at<cv::Vec3b>(H - 1, W - 1);
        // With alpha near one half, blue stays 255 while green and red come to about 255 × (1 − ½)
        // ≈ 127; applying alpha twice would leave them darker.
        EXPECT_NEAR(half[0], 255, 1);
        EXPECT_NEAR(half[1], 127, 2);
        EXPECT_NEAR(half[2], 127, 2);
        EXPECT_EQ(clear, cv::Vec3b(255, 255, 255));
    }
}

// --- Orientation ---

enum Colour { RED, GREEN, BLUE, YELLOW };

// Values are in OpenCV's BGR order, so red is (0, 0, 255) and yellow is green plus red.
cv::Vec3b bgr(Colour c)
{
    static const cv::Vec3b values[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
    return values[c];
}

struct OrientationCase {
    int orientation;
    Colour top_left, top_right, bottom_left;   // as seen, stored red | green over blue | yellow
};

class DecodeOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(DecodeOrientation, TurnsTheJpegUpright)
{
    const OrientationCase &c = GetParam();
    const cv::Mat img = image_codec::decode_bgr(imgfix::jpeg(imgfix::quadrants(W, H), c.orientation), "x");
    // EXIF orientations 5 to 8 include a quarter turn, so width and height swap.
    const bool turned = c.orientation >= 5;
    ASSERT_EQ(img.size(), turned ? cv::Size(H, W) : cv::Size(W, H));
    // Samples are taken two pixels in from the corners, away from the quadrant edges, and the
    // tolerance of 40 per channel absorbs JPEG's colour shift.
    const auto near = [](cv::Vec3b a, cv::Vec3b b) { return cv::norm(a, b, cv::NORM_INF) < 40; };
    EXPECT_TRUE(near(img.at<cv::Vec3b>(2, 2), bgr(c.top_left)));
    EXPECT_TRUE(near(img.at<cv::Vec3b>(2, img.cols - 3), bgr(c.top_right)));
    EXPECT_TRUE(near(img.at<cv::Vec3b>(img.rows - 3, 2), bgr(c.bottom_left)));
}

// For example, orientation 6 turns the stored red | green over blue | yellow a quarter turn
// clockwise: the left column read upward, blue then red, becomes the top row, and yellow ends up
// at the bottom left.
INSTANTIATE_TEST_SUITE_P(Exif, DecodeOrientation,
                         ::testing::Values(OrientationCase{1, RED, GREEN, BLUE},
                                           OrientationCase{2, GREEN, RED, YELLOW},
                                           OrientationCase{3, YELLOW, BLUE, GREEN},
                                           OrientationCase{4, BLUE, YELLOW, RED},
                                           OrientationCase{5, RED, BLUE, GREEN},
                                           OrientationCase{6, BLUE, RED, YELLOW},
                                           OrientationCase{7, YELLOW, GREEN, BLUE},
                                           OrientationCase{8, GREEN, YELLOW, RED}),
                         [](const auto &info) { return std::to_string(info.param.orientation); });

// One 8-bit plane turned upright, for pictures of every width and height
// around the blocks it is turned by, as OpenCV turns it.
TEST(Orientation, PlanesTurnAsOpenCvTurnsThem)
{
    cv::RNG rng(7);
    // Sizes are width × height; the last one is 250 × 192, and the others fall just on, under and
    // over multiples of 16.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(16, 16), cv::Size(17, 15), cv::Size(33, 64),
                                cv::Size(100, 37), cv::Size(3, 130), cv::Size(4000 / 16, 3000 / 16 + 5)}) {
        cv::Mat plane(size, CV_8UC1);
        rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            cv::Mat expected;
            cv::Mat three;
            // The reference turns a three-channel copy whose channel 0 equals the plane, so the
            // single-plane path must agree with the three-channel one sample for sample.
            cv::cvtColor(plane, three, cv::COLOR_GRAY2BGR);
            cv::extractChannel(orient::upright(three, orientation), expected, 0);
            const cv::Mat turned = orient::upright(plane, orientation);
            ASSERT_EQ(turned.size(), expected.size()) << size << " " << orientation;
            EXPECT_EQ(cv::norm(turned, expected, cv::NORM_INF), 0) << size << " " << orientation;
        }
    }
}

// --- Pictures in a file ---

TEST(PictureCount, CountsTiffPagesAndDecodesTheFirst)
{
    // The pages differ in size and channel count, so a decode of any page but the first would fail
    // the exact comparison.
    const std::vector<Raster> pages{imgfix::quadrants(W, H), imgfix::quadrants(20, 10, 1), imgfix::quadrants(8, 8)};
    const std::string bytes = imgfix::tiff(pages);
    EXPECT_EQ(image_codec::picture_count(bytes, "x"), 3);
    EXPECT_EQ(difference(image_codec::decode_bgr(bytes, "x"), imgfix::expected_bgr(pages[0])).max, 0);

    // An animated GIF: its first frame.
    const Raster rgb = imgfix::quadrants(W, H);
    // The first frame of the animated GIF must match the raster exactly.
    const cv::Mat first = image_codec::decode_bgr(imgfix::gif(rgb, 3), "x");
    EXPECT_EQ(difference(first, imgfix::expected_bgr(rgb)).max, 0);
}

// --- Broken and hostile bytes ---

TEST(DecodeBroken, EveryCutOfEveryFormatEndsInAClearErrorOrAPicture)
{
    // Cuts at 0, 1, 7, 12 and 30 bytes end inside or just after the headers; the half and
    // all-but-one cuts end inside the pixel data.
    for (const FormatCase &c : format_cases()) {
        const std::string bytes = c.bytes();
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(12), std::size_t(30),
                                bytes.size() / 2, bytes.size() - 1}) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            try {
                // A cut may still decode, in which case it must be 8-bit BGR; otherwise it must
                // throw EngineError, never crash or throw anything else.
                const cv::Mat img = image_codec::decode_bgr(bytes.substr(0, cut), "anh.x");
                EXPECT_EQ(img.type(), CV_8UC3);
                image_codec::picture_count(bytes.substr(0, cut), "anh.x");
            } catch (const EngineError &e) {
                // rfind(prefix, 0) == 0 checks that the message starts with the refusal for the
                // name given.
                EXPECT_EQ(std::string(e.what()).rfind("Không đọc được ảnh 'anh.x'", 0), 0u) << e.what();
            }
        }
    }
    // For bytes that no decoder takes, the message is the bare prefix with nothing after the name.
    EXPECT_EQ(error_of([] { image_codec::decode_bgr("not an image at all", "a.png"); }),
              "Không đọc được ảnh 'a.png'");
    EXPECT_EQ(error_of([] { image_codec::decode_bgr("", "a.png"); }), "Không đọc được ảnh 'a.png'");
}

// --- What decoders warn of ---

struct WarningCase {
    const char *name;
    std::string bytes;
    const char *damage;   // the warning that refuses it; nullptr: a picture
};

// Pictures as other programs write them, each side of the one list of
// warnings that mean damage: a colour profile passed over is no damage,
// pixels that are not there are.
std::vector<WarningCase> warning_cases()
{
    using imgfix::BmpColours;
    const Raster rgb = imgfix::quadrants(W, H);
    const std::string adobe = imgfix::icc_profile("Adobe RGB (1998)");
    // Header sizes 108 and 124 are those of the BMP version 4 and version 5 info headers; the
    // embedded case carries a whole colour profile.
    const std::string embedded = imgfix::bmp(rgb, BmpColours{124, imgfix::kBmpEmbedded, adobe});
    const std::string bmp = imgfix::bmp(rgb), jpeg = imgfix::jpeg(rgb);
    // Each case with a nullptr damage must decode exactly; the profile cut-off case loses half a
    // profile's length from the end and is still expected to decode exactly; cut_png(33) keeps the
    // 8-byte signature and the 25-byte IHDR chunk (length, type, 13 data bytes, CRC); the cut JPEG
    // loses its last 20 bytes, end marker included.
    return {
        {"v3.bmp", bmp, nullptr},
        {"v4_calibrated.bmp", imgfix::bmp(rgb, BmpColours{108, 0, {}}), nullptr},
        {"v4_srgb.bmp", imgfix::bmp(rgb, BmpColours{108, imgfix::kBmpSrgb, {}}), nullptr},
        {"v5_srgb.bmp", imgfix::bmp(rgb, BmpColours{124, imgfix::kBmpSrgb, {}}), nullptr},   // ImageMagick, GIMP
        {"v5_embedded.bmp", embedded, nullptr},                                                 // Photoshop
        {"v5_windows.bmp", imgfix::bmp(rgb, BmpColours{124, imgfix::kBmpWindows, {}}), nullptr},
        {"v5_linked.bmp", imgfix::bmp(rgb, BmpColours{124, imgfix::kBmpLinked, std::string("sRGB.icm\0", 9)}),
         nullptr},
        {"v5_profile_cut_off.bmp", embedded.substr(0, embedded.size() - adobe.size() / 2), nullptr},
        // An iCCP profile that calls itself sRGB but is not sRGB's own, as libpng warns of.
        {"incorrect_srgb.png",
         imgfix::with_png_profile(imgfix::png(rgb), "sRGB", imgfix::icc_profile("sRGB IEC61966-2.1")), nullptr},
        {"profile.jpg", imgfix::with_jpeg_profile(jpeg, adobe), nullptr},
        {"cut_after_header.png", damaged::cut_png(33), "missing IEND chunk in png image; possibly truncated"},
        {"cut_in_pixels.bmp", bmp.substr(0, bmp.size() / 2), "premature end in bitmap data in bmp image"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() - 20), "premature end of file in jpeg"},
    };
}

// The decode the quick fix converts with and the one pictures go into a PDF
// by: a picture is refused only for damage, and then by both.
TEST(DecoderWarnings, OnlyDamageRefusesAPicture)
{
    for (const WarningCase &c : warning_cases()) {
        SCOPED_TRACE(c.name);
        const auto converted = [&] { return image_codec::decode_bgr(c.bytes, c.name); };
        // The same bytes go through the JPEG transcode, which must refuse or accept them exactly
        // as the decode does.
        const auto into_pdf = [&] { return image_codec::transcode_jpeg(c.bytes, c.name, 0, 85); };
        if (c.damage) {
            // The refusal is the prefix with the name, then a fixed phrase, then the decoder's own
            // warning text.
            const std::string refused =
                std::string("Không đọc được ảnh '") + c.name + "': ảnh bị hỏng hoặc thiếu dữ liệu: " + c.damage;
            EXPECT_EQ(error_of(converted), refused);
            EXPECT_EQ(error_of(into_pdf), refused);
            continue;
        }
        const std::string error = error_of(converted);
        EXPECT_EQ(error, "no error");
        // Without this, calling converted() again below would throw out of the test instead of
        // failing just this case.
        if (error != "no error")
            continue;
        const Difference d = difference(converted(), imgfix::expected_bgr(imgfix::quadrants(W, H)));
        // Only the .jpg cases are lossy; every other case must match the raster exactly.
        const bool lossy = std::string(c.name).ends_with(".jpg");
        EXPECT_LE(d.max, lossy ? 255 : 0);
        EXPECT_LE(d.mean, lossy ? 5 : 0);
        // The transcode of an accepted picture must keep its size.
        const image_codec::EncodedJpeg written = into_pdf();
        EXPECT_EQ(cv::Size(written.width, written.height), cv::Size(W, H));
    }
}

// Writes v big-endian, most significant byte first, at offset at.
void put_be32(std::string &s, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        s[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
}

// Writes the low bytes of v, least significant first.
void put_le(std::string &s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        s[at + k] = char((v >> (8 * k)) & 0xFF);
}

// Reading from the last byte down builds the value most significant first, so the bytes 08 00 00
// 00 at offset 4 give 8.
std::uint32_t get_le(const std::string &s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | std::uint8_t(s[at + k]);
    return v;
}

// Sets a LONG value of the first directory of a little-endian TIFF.
void set_first_tiff_tag(std::string &tiff, unsigned tag, std::uint32_t value)
{
    // Bytes 4 to 7 of a little-endian TIFF give the first directory's offset; the directory starts
    // with a 2-byte entry count followed by 12-byte entries of tag, type, count and value, the
    // value being 8 bytes into the entry.
    const std::size_t ifd = get_le(tiff, 4, 4);
    for (std::size_t i = 0, n = get_le(tiff, ifd, 2); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        // Every entry with the tag is changed; 20000 fits in 16 bits, and little-endian puts the
        // low bytes first, so a SHORT entry still reads 20000.
        if (get_le(tiff, entry, 2) == tag)
            put_le(tiff, entry + 8, value, 4);
    }
}

// Small files that declare huge pictures (20000 x 20000): refused before
// anything is decoded. MuPDF itself refuses such a BMP or PNM without its data.
TEST(DecodeBroken, DecompressionBombsAreRefused)
{
    // 20000 × 20000 is 400 million pixels, above the limit the expected message states.
    constexpr std::uint32_t SIDE = 20000;
    const Raster rgb = imgfix::quadrants(W, H);
    std::string png = imgfix::png(rgb);
    // The 8-byte signature, 4-byte length and "IHDR" type put the width at offset 16 and the
    // height at 20.
    put_be32(png, 16, SIDE);   // IHDR
    put_be32(png, 20, SIDE);
    std::string jpeg = imgfix::jpeg(rgb);
    // After FF C0 come a 2-byte length and a 1-byte precision, so the height sits at +5 and the
    // width at +7, each 2 bytes big-endian.
    const std::size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7})
        jpeg[at] = char(SIDE >> 8), jpeg[at + 1] = char(SIDE & 0xFF);
    std::string gif = imgfix::gif(rgb);
    // The screen's width and height are at 6 and 8; the image descriptor's width and height are 5
    // and 7 bytes into it, after the 13-byte header and screen descriptor, a 256-colour table of
    // 768 bytes and 8 more bytes.
    for (std::size_t at : {6, 8, 13 + 768 + 8 + 5, 13 + 768 + 8 + 7})   // screen, then the picture
        put_le(gif, at, SIDE, 2);
    std::string tiff = imgfix::tiff({rgb});
    // Tags 256 and 257 are TIFF's image width and length.
    set_first_tiff_tag(tiff, 256, SIDE);   // width and height; the strip stays small
    set_first_tiff_tag(tiff, 257, SIDE);
    const std::string bombs[][2] = {{"png", png}, {"jpeg", jpeg}, {"gif", gif}, {"tiff", tiff}};
    for (const auto &[name, bytes] : bombs) {
        const std::string error = error_of([&] { image_codec::decode_bgr(bytes, "bom.x"); });
        // The message gives the declared size and the limit, before any pixels are decoded.
        EXPECT_EQ(error, "Không đọc được ảnh 'bom.x': ảnh quá lớn (20000 x 20000 điểm ảnh, tối đa 268 triệu điểm ảnh)")
            << name;
    }
}

// --- Files ---

TEST(ReadImageFile, ReadsRegularFilesAndLinksAndRefusesTheRest)
{
    // The directory and everything made in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const std::string png = imgfix::png(imgfix::quadrants(W, H));
    // The name holds non-ASCII letters, a space and '#', so paths must pass through QFile's
    // encoding unchanged.
    const QString photo = dir.filePath(QStringLiteral("ảnh #1.png"));
    testutil::write_file(photo, png);
    EXPECT_EQ(image_codec::read_image_file(photo), png);
    const QString link = dir.filePath("link.png");
    // read_bgr goes through the link to the file behind it.
    ASSERT_EQ(::symlink(QFile::encodeName(photo).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(image_codec::read_bgr(link).size(), cv::Size(W, H));

    const QString fifo = dir.filePath("fifo.png");
    // Opening a fifo for reading would wait for a writer, so it must be refused by its type, not
    // by reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    const QString huge = dir.filePath("huge.png");   // sparse: takes no room on disk
    testutil::write_file(huge, png);
    // The file is one byte over the limit; truncate extends it with a hole, so nothing past the
    // PNG bytes is written.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), image_codec::MAX_IMAGE_FILE_BYTES + 1), 0);

    // Messages name the file by its last path component, so /dev/zero appears as 'zero'; for the
    // missing file only the prefix is fixed, since the rest is the system's error text.
    const struct {
        QString path;
        const char *error;
    } refused[] = {
        {fifo, "Không đọc được ảnh 'fifo.png': không phải tệp thông thường"},
        {QStringLiteral("/dev/zero"), "Không đọc được ảnh 'zero': không phải tệp thông thường"},
        {dir.filePath("folder.png"), "Không đọc được ảnh 'folder.png': không phải tệp thông thường"},
        {huge, "Không đọc được ảnh 'huge.png': tệp quá lớn (1073741825 byte, tối đa 1073741824 byte)"},
        {dir.filePath("missing.png"), "Không đọc được ảnh 'missing.png': "},
    };
    for (const auto &r : refused) {
        const std::string error = error_of([&] { image_codec::read_bgr(r.path); });
        // Each message must start with the expected text.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
}

// --- Encoding ---

TEST(EncodeJpeg, ColourAndGreyRoundTripAndBadImagesAreRefused)
{
    const Raster rgb = imgfix::quadrants(W, H);
    const cv::Mat colour = imgfix::expected_bgr(rgb);
    const std::string jpeg = image_codec::encode_jpeg(colour, 95);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_LT(difference(image_codec::decode_bgr(jpeg, "x"), colour).mean, 5);

    // A view into a larger image: its own rows, not the parent's.
    cv::Mat wide(H, 3 * W, CV_8UC3, cv::Scalar(9, 9, 9));
    colour.copyTo(wide(cv::Rect(W, 0, W, H)));
    EXPECT_EQ(image_codec::encode_jpeg(wide(cv::Rect(W, 0, W, H)), 95), jpeg);

    cv::Mat grey;
    // The green channel serves as the grey picture; after the round trip it is compared with the
    // green channel of the BGR decode.
    cv::extractChannel(colour, grey, 1);
    const cv::Mat back = image_codec::decode_bgr(image_codec::encode_jpeg(grey, 90), "x");
    cv::Mat back_grey;
    cv::extractChannel(back, back_grey, 1);
    EXPECT_LT(difference(back_grey, grey).mean, 3);

    // An empty image, 16-bit samples and four channels are all refused.
    for (const cv::Mat &bad : {cv::Mat(), cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(1)), cv::Mat(4, 4, CV_8UC4)})
        EXPECT_THROW(image_codec::encode_jpeg(bad, 90), EngineError);
}

TEST(EncodeJpeg, ReusedScratchGivesTheSameBytes)
{
    // Pictures growing and shrinking through one scratch, each as libjpeg's own memory encodes it.
    struct Case {
        int width, height, components, quality, subsampling;
        bool optimize;
    };
    // Sizes rise and fall from case to case, so the scratch must serve both a picture larger and
    // one smaller than the last it held.
    const std::vector<Case> cases = {{120, 90, 3, 80, 0, true},  {600, 410, 3, 70, 2, true},
                                     {33, 17, 1, 90, 0, true},   {640, 480, 1, 60, 0, true},
                                     {250, 333, 3, 85, 1, false}, {97, 71, 3, 75, 0, true}};
    jpeg::EncodeScratch scratch;
    unsigned seed = 1;
    for (const Case &c : cases) {
        cv::Mat picture(c.height, c.width, CV_8UC(c.components));
        cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
        // Blurring makes each picture more like a photograph; the sigma rises from 2 to 7 over the
        // cases.
        cv::GaussianBlur(picture, picture, cv::Size(5, 5), ++seed);
        jpeg::EncodeOptions options{.quality = c.quality, .subsampling = c.subsampling, .optimize = c.optimize};
        // The encode without scratch is the reference for the one with it.
        const std::string own = jpeg::encode(picture.data, c.width, c.height, c.components,
                                             static_cast<std::ptrdiff_t>(picture.step), options);
        options.scratch = &scratch;
        EXPECT_EQ(jpeg::encode(picture.data, c.width, c.height, c.components, static_cast<std::ptrdiff_t>(picture.step),
                               options),
                  own)
            << c.width << "x" << c.height;
    }
}

TEST(EncodeJpeg, OptimisedTablesAreLibjpegsOwn)
{
    // Flat blocks (end of block only), sparse dots (zero runs past 16), full
    // noise (large coefficients), black and white blocks in turn (the largest
    // DC steps) and a blurred scan-like mix.
    enum class Content { Flat, Dots, Noise, Blocks, Blurred };
    struct Case {
        int width, height, components, quality, subsampling;
        Content content;
    };
    // The cases range from a single pixel to 333 × 250, with quality from 1 to 100, all three
    // subsampling values, and odd sizes that leave partial blocks.
    const std::vector<Case> cases = {
        {1, 1, 3, 75, 0, Content::Noise},      {64, 48, 3, 75, 0, Content::Flat},
        {131, 77, 1, 90, 0, Content::Dots},    {200, 150, 3, 58, 2, Content::Dots},
        {97, 61, 3, 100, 0, Content::Noise},   {160, 90, 1, 100, 0, Content::Noise},
        {333, 250, 3, 78, 1, Content::Blurred}, {300, 420, 3, 30, 2, Content::Blurred},
        {17, 300, 3, 1, 0, Content::Noise},    {250, 333, 1, 65, 0, Content::Blurred},
        {64, 64, 1, 100, 0, Content::Blocks},  {96, 80, 3, 100, 2, Content::Blocks}};
    jpeg::EncodeScratch scratch;
    cv::RNG rng(7);
    for (const Case &c : cases) {
        // Every case starts flat at 128; the content kinds then change it.
        cv::Mat picture(c.height, c.width, CV_8UC(c.components), cv::Scalar::all(128));
        if (c.content == Content::Dots)
            for (int i = 0; i < c.width * c.height / 97; ++i)
                picture.at<uchar>(rng.uniform(0, c.height), rng.uniform(0, c.width * c.components)) = 255;
        if (c.content == Content::Noise || c.content == Content::Blurred)
            rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        if (c.content == Content::Blocks)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width * c.components; ++x)
                    picture.at<uchar>(y, x) = ((y / 16 + x / c.components / 16) % 2) ? 255 : 0;
        if (c.content == Content::Blurred)
            cv::GaussianBlur(picture, picture, cv::Size(3, 3), 1.2);
        jpeg::EncodeOptions options{.quality = c.quality, .subsampling = c.subsampling, .optimize = true};
        const bool grey = c.components == 1;
        // The reference is libjpeg's own encode with optimized tables, in grey or YCbCr as the
        // picture's channels require.
        const std::string own = imgfix::libjpeg_encoded(
            picture, {.in_space = grey ? JCS_GRAYSCALE : JCS_RGB, .coded_space = grey ? JCS_GRAYSCALE : JCS_YCbCr,
                      .quality = c.quality, .subsampling = c.subsampling, .optimize = true});
        const auto encode = [&] {
            return jpeg::encode(picture.data, c.width, c.height, c.components,
                                static_cast<std::ptrdiff_t>(picture.step), options);
        };
        // The bytes must match exactly, with and without the scratch.
        EXPECT_EQ(encode(), own) << c.width << "x" << c.height << " q" << c.quality;
        options.scratch = &scratch;
        EXPECT_EQ(encode(), own) << c.width << "x" << c.height << " q" << c.quality << " with scratch";
    }
}

TEST(EncodeJpeg, GivesUpOnlyWhenSureToBeLarger)
{
    struct Case {
        int width, height, components, quality, subsampling;
    };
    const std::vector<Case> cases = {{300, 200, 3, 78, 0}, {160, 240, 1, 58, 0}, {97, 61, 3, 90, 2}, {8, 8, 1, 75, 0}};
    jpeg::EncodeScratch scratch;
    cv::RNG rng(3);
    for (const Case &c : cases) {
        cv::Mat picture(c.height, c.width, CV_8UC(c.components));
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(picture, picture, cv::Size(5, 5), 1.5);
        // Only quality, subsampling and scratch are set; the other options keep their defaults.
        const jpeg::EncodeOptions options{.quality = c.quality, .subsampling = c.subsampling, .scratch = &scratch};
        const auto step = static_cast<std::ptrdiff_t>(picture.step);
        const std::string whole = jpeg::encode(picture.data, c.width, c.height, c.components, step, options);
        // Cases are told apart by width in the trace.
        SCOPED_TRACE(c.width);
        // At or above its own size it is never given up, and the bytes are the same.
        for (const std::size_t limit : {whole.size(), whole.size() + 1000})
            EXPECT_EQ(jpeg::encode_unless_larger(picture.data, c.width, c.height, c.components, step, options, limit),
                      whole);
        // Just under it, either outcome is right; well under it, the encode of
        // a picture whose coded data outweighs its headers stops.
        const auto under = jpeg::encode_unless_larger(picture.data, c.width, c.height, c.components, step, options,
                                                      whole.size() - 1);
        // nullopt means the encode gave up; any bytes it does return must be the whole encode.
        EXPECT_TRUE(!under || *under == whole);
        // Only pictures over 10000 bytes are checked at half their size, where coded data
        // outweighs the headers.
        if (whole.size() > 10000) {
            EXPECT_EQ(jpeg::encode_unless_larger(picture.data, c.width, c.height, c.components, step, options,
                                                 whole.size() / 2),
                      std::nullopt);
        }
        // A plain encode that cannot give up after all.
        jpeg::EncodeOptions plain = options;
        // With optimize off, even a limit of 1 byte returns the full encode.
        plain.optimize = false;
        EXPECT_EQ(jpeg::encode_unless_larger(picture.data, c.width, c.height, c.components, step, plain, 1),
                  jpeg::encode(picture.data, c.width, c.height, c.components, step, plain));
    }
}

TEST(EncodeJpeg, RowsHandedOverGiveTheSameBytesAndStopWhereTheEncodeGivesUp)
{
    // Uniform noise over 300 × 400 × 3 compresses poorly, so its coded data far outweighs the
    // headers.
    cv::Mat picture(400, 300, CV_8UC3);
    cv::RNG(5).fill(picture, cv::RNG::UNIFORM, 0, 256);
    const jpeg::EncodeOptions options{.quality = 75, .subsampling = 0};
    const auto step = static_cast<std::ptrdiff_t>(picture.step);
    const std::string whole = jpeg::encode(picture.data, 300, 400, 3, step, options);
    int asked = 0;
    // The source checks that rows are asked for in order, each once, and counts them.
    const image_codec::RowSource rows = [&](int y) {
        EXPECT_EQ(y, asked);   // in order, each once
        ++asked;
        return picture.ptr<std::uint8_t>(y);
    };
    // A limit equal to the encoded size gives the same bytes and reads every one of the 400 rows.
    EXPECT_EQ(jpeg::encode_unless_larger(rows, 300, 400, 3, options, whole.size()), whole);
    EXPECT_EQ(asked, 400);

    // Noise weighs far more than a tenth of itself: the encode gives up early on.
    asked = 0;
    EXPECT_EQ(jpeg::encode_unless_larger(rows, 300, 400, 3, options, whole.size() / 10), std::nullopt);
    EXPECT_GT(asked, 0);
    // Fewer than half the rows are read before the encode gives up.
    EXPECT_LT(asked, 200);

    // What the rows throw comes out of the encode.
    const image_codec::RowSource broken = [&](int y) -> const std::uint8_t * {
        if (y == 37)
            throw std::runtime_error("row 37");
        return picture.ptr<std::uint8_t>(y);
    };
    // The callback's exception passes through the encode with its own type.
    EXPECT_THROW(jpeg::encode_unless_larger(broken, 300, 400, 3, options, whole.size()), std::runtime_error);
}

// The JPEG codec's failures are engine failures of their own kind.
TEST(JpegCodec, FailuresCarryDecodeOrEncode)
{
    // Each failure must carry a non-empty reason; a call that returns gives ErrorCode::None.
    const auto code_of = [](const std::function<void()> &run) {
        try {
            run();
        } catch (const EngineError &e) {
            EXPECT_FALSE(e.why().isEmpty());
            return e.code();
        }
        return ErrorCode::None;
    };
    // The bytes open with a JPEG start marker but hold no valid JPEG after it.
    const std::string not_jpeg = "\xFF\xD8\xFF not a JPEG at all";
    EXPECT_EQ(code_of([&] { jpeg::decode_rgb_at_least(not_jpeg, 8, 8); }), ErrorCode::Decode);
    EXPECT_EQ(code_of([&] { jpeg::decode_rgb_area(not_jpeg, 8, 8); }), ErrorCode::Decode);
    const std::uint8_t pixel[3] = {1, 2, 3};
    // Two components are refused as an encode failure, while three with a 3-byte step encode
    // without error.
    EXPECT_EQ(code_of([&] { jpeg::encode(pixel, 1, 1, 2, 3, {}); }), ErrorCode::Encode);
    EXPECT_EQ(code_of([&] { jpeg::encode(pixel, 1, 1, 3, 3, {}); }), ErrorCode::None);
}

}  // namespace
