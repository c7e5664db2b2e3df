/*
 * Checks how finished JPEG bytes get their resolution and descriptive metadata, and how the
 * size-limited encoder picks its output. The first tests build small JPEGs from hand-written
 * segments and expect embed_software_exif_metadata to put one JFIF APP0 at 300 dpi and the EXIF
 * APP1 straight after the start-of-image marker. Input that is not a well-formed JPEG start must
 * come back unchanged. The encoder tests compare encode_jpeg_under_max_bytes with plain_jpeg,
 * which is the codec's own output at a fixed quality passed through the same embedding step. The
 * last test has exiftool read the tags back from a written file.
 */
#include "codec/image_codec.h"
#include "photo/portrait_photo_engine.h"
#include "support/helpers.h"
#include "support/photo_fixtures.h"

#include <opencv2/imgproc.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Lets byte tables be written as spaced hex groups; the blanks are removed before parsing.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// FF E0, length 16, "JFIF\0", version 1.01, unit dpi, 300 x 300, no thumbnail.
const QByteArray JFIF_300 = hex("FFE0 0010 4A46494600 0101 01 012C 012C 0000");

// APP1 of 197 bytes after its marker: "Exif\0\0" and the 189-byte TIFF body.
QByteArray exif_300()
{
    // The 00C5 length counts itself and everything after it, so the segment is 2 marker bytes plus
    // 197, which the first test asserts.
    QByteArray seg = hex("FFE1 00C5 457869660000");
    seg += hex("4949 2A00 08000000");  // little-endian, directory at 8
    seg += hex("0700");                // 7 entries
    seg += hex("0E01 0200 2D000000 62000000");  // 270 description, 45 chars at 98
    seg += hex("1A01 0500 01000000 90000000");  // 282 x resolution at 144
    seg += hex("1B01 0500 01000000 98000000");  // 283 y resolution at 152
    seg += hex("2801 0300 01000000 02000000");  // 296 unit: inches
    seg += hex("3101 0200 09000000 A0000000");  // 305 software at 160
    seg += hex("3B01 0200 09000000 AA000000");  // 315 artist at 170
    seg += hex("9882 0200 09000000 B4000000");  // 33432 copyright at 180
    seg += hex("00000000");                     // no next directory
    // Every string value is padded with NULs to an even length, so each value begins at the offset
    // its directory entry gives.
    seg += QByteArray("Anh the 3x4 chuan Ho so Dang vien - VELMORAN") + '\0' + '\0';
    // Each resolution is a rational with numerator 300 and denominator 1, stored little-endian as
    // the TIFF header declares.
    seg += hex("2C010000 01000000 2C010000 01000000");
    seg += QByteArray("VELMORAN") + '\0' + '\0';
    seg += QByteArray("VELMORAN") + '\0' + '\0';
    seg += QByteArray("VELMORAN") + '\0';
    return seg;
}

// SOI, an encoder-style APP0 with no density unit, and a minimal tail of one table marker and
// end-of-image together form the JPEGs these tests rewrite.
const QByteArray SOI = hex("FFD8");
const QByteArray ENCODER_APP0 = hex("FFE0 0010 4A46494600 0101 00 0001 0001 0000");
const QByteArray REST = hex("FFDB 0004 AABB FFD9");

TEST(EmbedSoftwareExif, ReplacesTheEncodersApp0ByteForByte)
{
    const QByteArray exif = exif_300();
    ASSERT_EQ(exif.size(), 2 + 197);
    // The encoder's APP0 is dropped and the fixed JFIF and EXIF segments take its place; the bytes
    // after it are kept exactly.
    EXPECT_EQ(embed_software_exif_metadata(SOI + ENCODER_APP0 + REST), SOI + JFIF_300 + exif + REST);

    // An APP0 with a thumbnail goes as a whole, by its length field.
    const QByteArray with_thumb = hex("FFE0 0014 4A46494600 0101 00 0001 0001 0101 112233 44");
    // The thumbnail bytes after the density fields are dropped too, which shows the whole segment
    // is skipped by its length field.
    EXPECT_EQ(embed_software_exif_metadata(SOI + with_thumb + REST), SOI + JFIF_300 + exif + REST);
}

TEST(EmbedSoftwareExif, InsertsAfterStartOfImageWhenThereIsNoJfif)
{
    const QByteArray exif = exif_300();
    // With no APP0 at all, both segments are inserted directly after SOI.
    EXPECT_EQ(embed_software_exif_metadata(SOI + REST), SOI + JFIF_300 + exif + REST);
    const QByteArray jfxx = hex("FFE0 0010 4A46585800 1000000000000000 00");
    // A JFXX APP0 is kept in place after the inserted segments, so it is not treated as the JFIF
    // segment to replace.
    EXPECT_EQ(embed_software_exif_metadata(SOI + jfxx + REST), SOI + JFIF_300 + exif + jfxx + REST);
}

TEST(EmbedSoftwareExif, DpiGoesIntoBothSegments)
{
    // Passing 72 must change the density in both places, not just in the JFIF header.
    const QByteArray out = embed_software_exif_metadata(SOI + ENCODER_APP0 + REST, 72);
    EXPECT_EQ(out.mid(2, 18), hex("FFE0 0010 4A46494600 0101 01 0048 0048 0000"));
    // The TIFF body starts after SOI (2), the 18-byte JFIF segment, and the APP1 marker, length
    // and "Exif\0\0" (10), so the x resolution at 144 falls at 30 + 144.
    const qsizetype tiff = 2 + 18 + 10;
    EXPECT_EQ(out.mid(tiff + 144, 16), hex("48000000 01000000 48000000 01000000"));
}

TEST(EmbedSoftwareExif, NonJpegOrBrokenStartPassesUnchanged)
{
    // Each case must come back byte-for-byte, including the two APP0 length fields that are out of
    // range.
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"three bytes", hex("FFD8FF")},
        {"png", hex("89504E470D0A1A0A0000000D49484452000000010000000108020000")},
        {"text", QByteArray("just some text, not an image at all")},
        // The APP0 length field runs past the end of the data.
        {"app0 past end", SOI + hex("FFE0 FFFF 4A46494600 0101 00 0001 0001 0000") + REST},
        // The APP0 length field is shorter than its own identifier.
        {"app0 too short", SOI + hex("FFE0 0004 4A46494600 0101 00 0001 0001 0000") + REST},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_EQ(embed_software_exif_metadata(bytes), bytes) << name;
}

// --- Encoder ---

QByteArray plain_jpeg(const cv::Mat &img, int quality)
{
    // Runs the same metadata step as the encoder under test, so expected output and actual output
    // differ only in the quality that was chosen.
    return embed_software_exif_metadata(QByteArray::fromStdString(image_codec::encode_jpeg(img, quality)));
}

cv::Mat decode(const QByteArray &jpeg) { return image_codec::decode_bgr(jpeg.toStdString(), "portrait.jpg"); }

TEST(EncodeJpegUnderMaxBytes, TakesTheFirstQualityThatFits)
{
    // Random noise compresses badly, so each quality step gives a clearly different file size.
    const cv::Mat img = photofix::noise_image(300, 400);
    // Each quality's size as the limit selects exactly that quality: the
    // limit is inclusive and higher qualities are larger.
    for (int quality : {95, 85, 75, 65, 55, 45}) {
        const QByteArray expected = plain_jpeg(img, quality);
        EXPECT_EQ(encode_jpeg_under_max_bytes(img, expected.size()), expected) << quality;
        if (quality == 95) {
            EXPECT_EQ(encode_jpeg_under_max_bytes(img), expected);
            // One byte below the quality-95 size rules out 95, so the next step, 85, must be
            // chosen.
            EXPECT_EQ(encode_jpeg_under_max_bytes(img, expected.size() - 1), plain_jpeg(img, 85));
        }
    }
}

TEST(EncodeJpegUnderMaxBytes, TooLargeAtEveryQualityComesBackAtHalfSize)
{
    // The odd 301 by 401 size checks rounding: the expected half size, 150 by 200, is each side
    // halved and rounded down.
    const cv::Mat img = photofix::noise_image(301, 401);
    cv::Mat half;
    cv::resize(img, half, {150, 200}, 0, 0, cv::INTER_AREA);
    const QByteArray out = encode_jpeg_under_max_bytes(img, 1000);
    // The half-size retry is encoded at quality 85.
    EXPECT_EQ(out, plain_jpeg(half, 85));
    EXPECT_GT(out.size(), 1000);  // returned without a further size check
    EXPECT_EQ(decode(out).size(), cv::Size(150, 200));
}

TEST(EncodeJpegUnderMaxBytes, EmptyAndUnshrinkableImagesGiveNothing)
{
    // An empty Mat and a zero-area region both yield an empty array rather than an exception.
    EXPECT_TRUE(encode_jpeg_under_max_bytes(cv::Mat()).isEmpty());
    const cv::Mat photo = photofix::noise_image(50, 50);
    EXPECT_TRUE(encode_jpeg_under_max_bytes(photo(cv::Rect(10, 10, 0, 0))).isEmpty());
    // One pixel wide: half of it is nothing.
    QByteArray out;
    // Halving a one-pixel width gives zero, so the fallback has nothing to encode; the call must
    // return empty rather than throw.
    EXPECT_NO_THROW(out = encode_jpeg_under_max_bytes(photofix::noise_image(1, 40), 10));
    EXPECT_TRUE(out.isEmpty());
    // Still encodable when the limit allows it.
    EXPECT_FALSE(encode_jpeg_under_max_bytes(photofix::noise_image(1, 1)).isEmpty());
}

TEST(EncodeJpegUnderMaxBytes, OutputHasOneJfifThenExifAndDecodes)
{
    const cv::Mat photo = photofix::astronaut();
    // A region of a larger image has a row stride wider than its own width; comparing its output
    // with that of the clone shows the stride does not change the bytes.
    const cv::Mat cut = photo(cv::Rect(150, 40, 150, 200));  // a view into the photo
    const QByteArray out = encode_jpeg_under_max_bytes(cut);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out, encode_jpeg_under_max_bytes(cut.clone()));
    EXPECT_TRUE(out.startsWith(SOI + JFIF_300 + exif_300()));

    const photofix::JpegHeader header = photofix::read_jpeg_header(out);
    ASSERT_TRUE(header.ok);
    // Counts APP0 and APP1 segments to show the encoder's own APP0 was replaced, not kept beside
    // the new one.
    int app0 = 0, app1 = 0;
    for (const auto &seg : header.segments) {
        app0 += seg.marker == 0xE0;
        app1 += seg.marker == 0xE1;
    }
    EXPECT_EQ(app0, 1);
    EXPECT_EQ(app1, 1);
    EXPECT_EQ(header.segments[0].marker, 0xE0);
    EXPECT_EQ(header.segments[1].marker, 0xE1);

    const cv::Mat back = decode(out);
    ASSERT_EQ(back.size(), cut.size());
    // The mean absolute error per channel stays below 4, which is the closeness expected at
    // quality 95.
    EXPECT_LT(cv::norm(back, cut, cv::NORM_L1) / double(cut.total() * 3), 4.0);  // quality 95
}

TEST(EncodeJpegUnderMaxBytes, ExiftoolReadsResolutionAndProgramName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("AnhThe_3x4.jpg");
    const cv::Mat photo = photofix::astronaut();
    testutil::write_file(path, encode_jpeg_under_max_bytes(photo(cv::Rect(150, 40, 150, 200))));

    // -j prints JSON, -G1 prefixes each tag with its group, such as JFIF or IFD0, and -n gives raw
    // numbers, so 1 and 2 are the unit codes rather than their names.
    const testutil::RunResult r =
        testutil::run(QStringLiteral("/usr/bin/exiftool"), {"-j", "-G1", "-n", path}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const nlohmann::json tags = nlohmann::json::parse(r.out.toStdString()).at(0);
    EXPECT_FALSE(tags.contains("ExifTool:Warning")) << tags.dump(1);
    EXPECT_FALSE(tags.contains("ExifTool:Error")) << tags.dump(1);
    // JFIF unit 1 means dots per inch; the EXIF unit 2 below also means inches.
    EXPECT_EQ(tags.value("JFIF:ResolutionUnit", -1), 1);
    EXPECT_EQ(tags.value("JFIF:XResolution", -1), 300);
    EXPECT_EQ(tags.value("JFIF:YResolution", -1), 300);
    EXPECT_EQ(tags.value("IFD0:XResolution", -1), 300);
    EXPECT_EQ(tags.value("IFD0:YResolution", -1), 300);
    EXPECT_EQ(tags.value("IFD0:ResolutionUnit", -1), 2);
    EXPECT_EQ(tags.value("IFD0:ImageDescription", ""), "Anh the 3x4 chuan Ho so Dang vien - VELMORAN");
    for (const char *tag : {"IFD0:Software", "IFD0:Artist", "IFD0:Copyright"})
        EXPECT_EQ(tags.value(tag, ""), "VELMORAN") << tag;
    // The reported size is that of the 150 by 200 region, not the full photo.
    EXPECT_EQ(tags.value("File:ImageWidth", 0), 150);
    EXPECT_EQ(tags.value("File:ImageHeight", 0), 200);
}

}  // namespace
