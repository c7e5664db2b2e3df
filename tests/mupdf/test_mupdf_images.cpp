// Listing, placing, decoding and replacing images through the MuPDF layer.

#include "codec/jpeg_encoder.h"
#include "mupdf/mupdf_images.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Gives the zlib stream that /FlateDecode expects, so a test can store filtered bytes its own
// reader has to undo.
std::string flate(const std::string &raw)
{
    const QByteArray z = qCompress(QByteArray::fromStdString(raw));
    // qCompress puts a 4-byte length in front of the zlib data.
    return z.mid(4).toStdString();   // drop Qt's length prefix: a plain zlib stream
}

// Builds a single 595 x 842 page whose content draws the stream as /Im0 under the given cm matrix.
// extra_objects_dict is only appended to the image dictionary, as one string.
std::string one_image_page(const std::string &image_dict, const std::string &data, const std::string &cm,
                           const std::string &extra_objects_dict = "")
{
    PdfBuilder pdf;
    const int image = pdf.add_stream(image_dict + extra_objects_dict, data);
    pdf.add_page(595, 842, "q " + cm + " cm /Im0 Do Q",
                 "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    return pdf.build();
}

// The photo is drawn twice, once directly and once through the form, yet it must appear only once.
// Its soft mask is reported through has_smask and not as an image of its own. The stencil is
// reached only inside the form's resources.
TEST(PageImages, ListedOnceWithMasksAndStoredSize)
{
    PdfBuilder pdf;
    const int mask = pdf.add_stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                                    "/ColorSpace /DeviceGray",
                                    std::string(4, '\x80'));
    const int photo = pdf.add_stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                                     "/ColorSpace /DeviceRGB /SMask " +
                                         std::to_string(mask) + " 0 R",
                                     std::string(12, '\x40'));
    const int stencil = pdf.add_stream("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true "
                                       "/BitsPerComponent 1",
                                       std::string(1, '\x0f'));
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << "
                                    "/Inner " + std::to_string(photo) + " 0 R /St " + std::to_string(stencil) +
                                        " 0 R >> >>",
                                    "/Inner Do /St Do");
    pdf.add_page(595, 842, "/Im0 Do /Fm0 Do",
                 "<< /XObject << /Im0 " + std::to_string(photo) + " 0 R /Fm0 " + std::to_string(form) + " 0 R >> >>");
    mu::Document doc = mu::Document::open_bytes(pdf.build());
    const auto images = mu::list_page_images(doc, 0);
    // Two, not four: the mask is not counted, the repeated photo is not counted again, and the
    // form itself is not an image. The photo comes first because the page draws it before the
    // form.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].num, photo);
    EXPECT_TRUE(images[0].has_smask);
    EXPECT_FALSE(images[0].is_stencil);
    // 2 x 2 pixels x 3 RGB bytes, unfiltered, so the stored size is the raw 12 bytes.
    EXPECT_EQ(images[0].stored_size, 12u);
    EXPECT_EQ(images[1].num, stencil);
    EXPECT_TRUE(images[1].is_stencil);
    EXPECT_EQ(images[1].width, 8);
}

// The placement's width and height are the lengths of the matrix's two columns, not the page-space
// box. For "0 500 -250 0 300 100", (0,500) gives 500 and (-250,0) gives 250, although on the page
// the image covers 250 x 500.
TEST(PageImages, PlacementFollowsTheMatrixColumns)
{
    // 1000 x 500 pixels turned a quarter: 500 pt along the page's height, 250 pt across.
    const std::string jpeg = padded_jpeg(1000, 500, 0);
    const std::string dict = "/Type /XObject /Subtype /Image /Width 1000 /Height 500 /BitsPerComponent 8 "
                             "/ColorSpace /DeviceGray /Filter /DCTDecode";
    mu::Document doc = mu::Document::open_bytes(one_image_page(dict, jpeg, "0 500 -250 0 300 100"));
    const auto images = mu::list_page_images(doc, 0);
    ASSERT_EQ(images.size(), 1u);
    const auto placements = mu::find_image_placements(doc, 0, images);
    ASSERT_TRUE(placements[0].has_value());
    EXPECT_NEAR(placements[0]->width(), 500, 0.01);
    EXPECT_NEAR(placements[0]->height(), 250, 0.01);

    // Not drawn at all: nothing found.
    PdfBuilder pdf;
    const int image = pdf.add_stream(dict, jpeg);
    // The content is empty, so the image sits in the resources without any Do drawing it.
    pdf.add_page(595, 842, "", "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    mu::Document unused = mu::Document::open_bytes(pdf.build());
    const auto none = mu::find_image_placements(unused, 0, mu::list_page_images(unused, 0));
    // find_image_placements gives one entry per listed image, in the same order. An image that is
    // listed but never drawn gets nullopt rather than being dropped.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0].has_value());
}

// One stored image and the samples its decode must start with. Each expected value may be off by
// 2, which leaves room for colour conversion.
struct DecodeCase {
    const char *name;
    std::string dict;
    std::string data;
    int components;
    std::vector<int> first_pixels;   // components values of the first pixels
};

class DecodeStored : public ::testing::TestWithParam<DecodeCase> {};

// A 100 x 100 placement at the origin is enough to get the image listed. The first samples are
// read straight from samples(), so the expected lists assume rows packed at width times
// components.
TEST_P(DecodeStored, GivesGreyOrRgbOnWhite)
{
    const DecodeCase &c = GetParam();
    mu::Document doc = mu::Document::open_bytes(one_image_page(c.dict, c.data, "100 0 0 100 0 0"));
    const auto images = mu::list_page_images(doc, 0);
    ASSERT_EQ(images.size(), 1u);
    mu::Image image = mu::load_image(doc, images[0].num);
    mu::Pixmap pix = mu::decode_image(image);
    ASSERT_EQ(pix.components(), c.components);
    for (std::size_t i = 0; i < c.first_pixels.size(); ++i)
        EXPECT_NEAR(pix.samples()[i], c.first_pixels[i], 2) << c.name << " sample " << i;
}

// Each row starts with its PNG filter tag (0 for none, 2 for Up). With Up, each byte is added to
// the byte above it, so the second row's first pixel comes out as 255+0, 0+128, 0+0. That is the
// ninth to eleventh expected sample.
std::string png_rows_rgb()
{
    // Two rows of 2 RGB pixels, PNG "Up" filter on the second row.
    std::string raw;
    raw += '\0';
    raw += std::string("\xff\x00\x00\x00\x00\xff", 6);
    raw += '\2';
    raw += std::string("\x00\x80\x00\x00\x80\x00", 6);
    return raw;
}

// Each case is named from its name field, so a failure names the kind of image it came from.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodeStored,
    ::testing::Values(
        DecodeCase{"flate_png_predictor",
                   "/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                   "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
                   flate(png_rows_rgb()), 3, {255, 0, 0, 0, 0, 255, 255, 128, 0}},
        DecodeCase{"indexed",
                   "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                   "/ColorSpace [/Indexed /DeviceRGB 1 <00FF00FF00FF>]",
                   std::string("\x01\x00", 2), 3, {255, 0, 255, 0, 255, 0}},
        DecodeCase{"inverted_grey", "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                    "/ColorSpace /DeviceGray /Decode [1 0]",
                   std::string("\x00\xff", 2), 1, {255, 0}},
        DecodeCase{"one_bit", "/Type /XObject /Subtype /Image /Width 8 /Height 1 /BitsPerComponent 1 "
                              "/ColorSpace /DeviceGray",
                   std::string("\x0f", 1), 1, {0, 0, 0, 0, 255, 255, 255, 255}},
        DecodeCase{"colour_key_on_white", "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                          "/ColorSpace /DeviceGray /Mask [0 10]",
                   std::string("\x05\x60", 2), 1, {255, 0x60}},
        // Group 4 fax: every row equal to the white reference line (one V0 code per
        // row); with BlackIs1 those white runs come out as 0.
        DecodeCase{"ccitt_g4", "/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 1 "
                               "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                               "/DecodeParms << /K -1 /Columns 16 /Rows 8 /BlackIs1 true >>",
                   std::string("\xff", 1), 1, {0, 0, 0, 0}},
        DecodeCase{"cmyk", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceCMYK",
                   std::string("\x00\x00\x00\x00", 4), 3, {255, 255, 255}}),
    [](const auto &info) { return std::string(info.param.name); });

// Asking for at least 500 x 350 lets the 1600 x 1200 JPEG decode at a reduced scale. It must come
// out smaller than the stored width but never below what was asked.
TEST(DecodeStored, ReducedDecodeStaysAtLeastAsLarge)
{
    const std::string jpeg = scan_jpeg(1600, 1200, true, 80, 3);
    const std::string dict = "/Type /XObject /Subtype /Image /Width 1600 /Height 1200 /BitsPerComponent 8 "
                             "/ColorSpace /DeviceRGB /Filter /DCTDecode";
    mu::Document doc = mu::Document::open_bytes(one_image_page(dict, jpeg, "595 0 0 842 0 0"));
    mu::Image image = mu::load_image(doc, mu::list_page_images(doc, 0)[0].num);
    mu::Pixmap pix = mu::decode_image(image, 500, 350);
    EXPECT_GE(pix.width(), 500);
    EXPECT_GE(pix.height(), 350);
    EXPECT_LT(pix.width(), 1600);
    EXPECT_EQ(pix.components(), 3);
}

// The image of a page made of one stored image, loaded.
struct OneImage {
    mu::Document doc;
    mu::Image image;
    explicit OneImage(const std::string &dict, const std::string &data)
        : doc(mu::Document::open_bytes(one_image_page(dict, data, "595 0 0 842 0 0"))),
          image(mu::load_image(doc, mu::list_page_images(doc, 0)[0].num))
    {
    }
};

// more is appended after the DCTDecode filter, so a case can add /Decode or /Mask to an otherwise
// plain JPEG dictionary.
std::string jpeg_dict(int width, int height, const char *colour_space, const char *more = "")
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
           " /BitsPerComponent 8 /ColorSpace " + colour_space + " /Filter /DCTDecode " + more;
}

// Rows are compared with pixmap rows at y * stride, because the stride can exceed width *
// components. Only the first row_bytes of each row are checked.
TEST(ImageRows, AreTheDecodedPixelsRowByRow)
{
    for (const bool colour : {true, false}) {
        const std::string jpeg = scan_jpeg(333, 211, colour, 75, 3);
        OneImage one(jpeg_dict(333, 211, colour ? "/DeviceRGB" : "/DeviceGray"), jpeg);
        const mu::Pixmap pix = mu::decode_image(one.image);
        std::optional<mu::ImageRows> rows = mu::ImageRows::open(one.image);
        ASSERT_TRUE(rows) << colour;
        ASSERT_EQ(rows->components(), pix.components());
        ASSERT_EQ(rows->width(), pix.width());
        const std::size_t row_bytes = static_cast<std::size_t>(pix.width()) * pix.components();
        // Each next() must give the following row, so the rows are read in order and height times.
        for (int y = 0; y < pix.height(); ++y)
            ASSERT_EQ(std::memcmp(rows->next(), pix.samples() + y * pix.stride(), row_bytes), 0) << colour << " row " << y;
    }
}

// ImageRows::open gives nullopt whenever decode_image would change the pixels after the JPEG
// decoder, or the image is not a JPEG at all. Those images must go through decode_image instead.
TEST(ImageRows, LeaveToDecodeImageWhatItChanges)
{
    const std::string jpeg = scan_jpeg(64, 48, true, 75, 3);
    // A decode array, a colour key, a colour space made RGB by decode_image, and not a JPEG.
    for (const std::string &dict : {jpeg_dict(64, 48, "/DeviceRGB", "/Decode [1 0 1 0 1 0]"),
                                     jpeg_dict(64, 48, "/DeviceRGB", "/Mask [0 10 0 10 0 10]"),
                                     jpeg_dict(64, 48, "[/Indexed /DeviceRGB 1 <00FF00FF00FF>]")}) {
        OneImage one(dict, jpeg);
        EXPECT_FALSE(mu::ImageRows::open(one.image)) << dict;
    }
    OneImage flat("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  std::string(4, '\x80'));
    EXPECT_FALSE(mu::ImageRows::open(flat.image));

    // Asked at least this large, decode_image decodes a 1600 x 1200 JPEG at a half (or less): not here.
    OneImage large(jpeg_dict(1600, 1200, "/DeviceRGB"), scan_jpeg(1600, 1200, true, 80, 3));
    // 500 x 350 can be met at half size (800 x 600), which only decode_image does. 1500 x 1100
    // cannot, so the rows are streamed at full size.
    EXPECT_FALSE(mu::ImageRows::open(large.image, 500, 350));
    EXPECT_TRUE(mu::ImageRows::open(large.image, 1500, 1100));
}

// The truncated JPEG still opens for rows, because its header is intact. The failure must come
// while the rows are read, with the same DamagedError that decode_image throws.
TEST(ImageRows, RefuseAJpegCutShortAsDecodeImageDoes)
{
    const std::string jpeg = scan_jpeg(200, 160, true, 75, 3);
    OneImage one(jpeg_dict(200, 160, "/DeviceRGB"), jpeg.substr(0, jpeg.size() / 2));
    EXPECT_THROW(mu::decode_image(one.image), mu::DamagedError);
    std::optional<mu::ImageRows> rows = mu::ImageRows::open(one.image);
    ASSERT_TRUE(rows);
    EXPECT_THROW(
        {
            for (int y = 0; y < rows->height(); ++y)
                rows->next();
        },
        mu::DamagedError);
}

TEST(ReplaceImage, DictionaryMatchesTheJpeg)
{
    PdfBuilder pdf;
    const int smask = pdf.add_stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                                     "/ColorSpace /DeviceGray",
                                     std::string(16, '\xff'));
    const int image = pdf.add_stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 4 "
                                     "/ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms << /Predictor 1 >> "
                                     "/Decode [1 0 1 0 1 0] /Mask [0 1 0 1 0 1] /SMask " +
                                         std::to_string(smask) + " 0 R",
                                     flate(std::string(24, '\x11')));
    pdf.add_page(595, 842, "q 100 0 0 100 0 0 cm /Im0 Do Q",
                 "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>");
    mu::Document doc = mu::Document::open_bytes(pdf.build());

    std::vector<unsigned char> grey(6 * 3, 90);
    // The fifth argument is the row length in bytes: 6 pixels x 1 component here, and 30 x 3 = 90
    // below.
    const std::string jpeg = jpeg::encode(grey.data(), 6, 3, 1, 6, jpeg::EncodeOptions{80, 0, true});
    // The stream becomes a 6 x 3 one-component JPEG. The /SMask reference is expected to survive,
    // while the predictor, decode array and colour key must go.
    mu::replace_image_stream(doc, image, jpeg, 6, 3, 1);

    // Reopened from written bytes, so the checks see the saved dictionary and not in-memory edits.
    mu::Document saved = mu::Document::open_bytes(doc.write(mu::PdfWriteOptions{}).str());
    const auto images = mu::list_page_images(saved, 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 6);
    EXPECT_EQ(images[0].height, 3);
    EXPECT_TRUE(images[0].has_smask);
    EXPECT_EQ(images[0].stored_size, jpeg.size());
    mu::Pixmap pix = mu::decode_image(mu::load_image(saved, images[0].num));
    ASSERT_EQ(pix.components(), 1);
    // An inverting /Decode or a /Mask left behind would move the first sample away from the
    // encoded 90 or blank it to white.
    EXPECT_NEAR(pix.samples()[0], 90, 3);   // no decode array, no colour key left

    // Written again with default options, so the dictionary keys can be searched as text.
    const std::string bytes = saved.write(mu::PdfWriteOptions{}).str();
    EXPECT_NE(bytes.find("/DCTDecode"), std::string::npos);
    EXPECT_EQ(bytes.find("/DecodeParms"), std::string::npos);
    EXPECT_EQ(bytes.find("/Decode["), std::string::npos);
    EXPECT_EQ(bytes.find("/Mask["), std::string::npos);
}

TEST(JpegPage, PageOfOnePicture)
{
    std::vector<unsigned char> rgb(30 * 20 * 3, 200);
    const std::string jpeg = jpeg::encode(rgb.data(), 30, 20, 3, 90, jpeg::EncodeOptions{70, 2, true});
    mu::Document doc = mu::Document::new_pdf();
    // The last two arguments set the page size, as the bounds checks below confirm: 300 x 200 here
    // and 150 x 100 next.
    mu::append_jpeg_page(doc, jpeg, 30, 20, 3, 300, 200);
    mu::append_jpeg_page(doc, jpeg, 30, 20, 3, 150, 100);
    mu::Document saved = mu::Document::open_bytes(doc.write(mu::PdfWriteOptions{}).str());
    ASSERT_EQ(saved.page_count(), 2);
    EXPECT_DOUBLE_EQ(saved.page_bounds(0).width(), 300);
    EXPECT_DOUBLE_EQ(saved.page_bounds(1).height(), 100);
    const auto images = mu::list_page_images(saved, 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].stored_size, jpeg.size());
    mu::Pixmap pix = saved.render(0, 72);
    // At 72 dpi one pixel is one point, so pixel (150, 100) is the middle of the 300 x 200 page.
    // Three bytes a pixel put it at 150 * 3 in row 100, where the picture's flat 200 should show.
    EXPECT_NEAR(pix.samples()[pix.stride() * 100 + 150 * 3], 200, 4);
}

}  // namespace
