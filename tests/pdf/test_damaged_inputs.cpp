// Damaged inputs through every engine that decodes or interprets them: a
// picture missing its pixels, a page MuPDF cannot load, a page that lost its
// picture or its picture's colour space, a page tree that lies about its count. None comes out white or as
// a success; each failure names the page or the picture.

#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/pages/first_page_picture.h"
#include "codec/image_codec.h"
#include "pdf/convert/image_pdf_convert.h"
#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/pages/page_assembly.h"
#include "pdf/pages/page_thumbnails.h"
#include "pdf/sizing/size_engine.h"
#include "photo/portrait_photo_engine.h"
#include "support/damaged_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// The message of what fn throws; "" when it throws nothing.
std::string failure_of(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// --- pictures ---

struct PictureCase {
    const char *name;
    std::string bytes;
    bool decoded_on_save;   // by the page manager, which carries a JPEG's bytes over as they are
};

std::vector<PictureCase> damaged_pictures()
{
    const std::string jpeg = scan_jpeg(160, 120, true, 90, 6);
    return {{"anh.png", damaged::cut_png(33), true},
            {"anh.png", damaged::cut_png(40), true},
            {"anh.png", damaged::cut_png(60), true},
            {"anh.jpg", jpeg.substr(0, jpeg.size() / 2), false}};
}

// Every place a picture file is decoded to be written again refuses it, names
// it and writes nothing: MuPDF decodes these with a warning only and hands
// back white (or grey) where the pixels are missing.
TEST(DamagedPictures, AreRefusedWhereverTheyWouldBeWrittenAgain)
{
    for (const PictureCase &c : damaged_pictures()) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        testutil::write_file(path, c.bytes);

        const std::string decoded = failure_of([&] { image_codec::decode_bgr(c.bytes, c.name); });
        EXPECT_EQ(decoded.rfind(std::string("Không đọc được ảnh '") + c.name + "': ảnh bị hỏng hoặc thiếu dữ liệu: ", 0),
                  0u)
            << decoded;

        // The image converter.
        const QString pdf = dir.filePath("out.pdf");
        EXPECT_EQ(failure_of([&] { imgconv::write_images_pdf({{path, 0, {}}}, imgconv::PageLayout::Original, 85, pdf); }),
                  decoded);
        EXPECT_FALSE(QFileInfo::exists(pdf));

        // The page manager's save of an image item.
        if (c.decoded_on_save) {
            pages::AssemblyItem item;
            item.kind = pages::AssemblyItem::Kind::ImageFile;
            item.path = path;
            EXPECT_TRUE(contains(failure_of([&] { pages::write_pages_pdf({item}, pdf, pages::SaveMode::NewFile); }),
                                 "ảnh bị hỏng hoặc thiếu dữ liệu"));
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }

        // The 3x4 tools.
        const DecodedPhoto photo = decode_photo_bgr(path);
        EXPECT_TRUE(photo.image.empty());
        EXPECT_FALSE(photo.ok);
        EXPECT_EQ(s(photo.error), decoded);

        EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{c.name});
        EXPECT_EQ(testutil::read_file(path).toStdString(), c.bytes);
    }
}

// --- pages ---

struct PageCase {
    const char *name;
    std::string pdf;
    const char *fault;   // what MuPDF tells of page 2
};

// Page 2 of each cannot be used as it stands; page 1 is sound.
std::vector<PageCase> damaged_pages()
{
    return {{"deep.pdf", damaged::deep_page_pdf(4, 2), "exception stack overflow!"},
            {"lost.pdf", damaged::picture_lost_pdf(), "object out of range (8 0 R); xref size 8"},
            {"cut.pdf", damaged::content_cut_pdf(), "premature end of data in flate filter"},
            {"space.pdf", damaged::colour_space_lost_pdf(), "object out of range (10 0 R); xref size 10"}};
}

class DamagedPages : public ::testing::TestWithParam<PageCase> {
protected:
    QString input() const
    {
        const QString path = dir.filePath(GetParam().name);
        testutil::write_file(path, GetParam().pdf);
        return path;
    }
    std::string page2_fault() const { return std::string("trang bị hỏng: ") + GetParam().fault; }
    QTemporaryDir dir;
};

TEST_P(DamagedPages, AreNeverDrawnWhite)
{
    const mu::Document doc = mu::Document::open_bytes(GetParam().pdf);
    EXPECT_EQ(doc.page_fault(0), "");
    EXPECT_EQ(doc.page_fault(1), GetParam().fault);
    EXPECT_NO_THROW(doc.render(0, 36));
    EXPECT_NO_THROW(doc.render_bgrx(0, 36));
    EXPECT_THROW(doc.render(1, 36), mu::DamagedError);
    EXPECT_THROW(doc.render_bgrx(1, 36), mu::DamagedError);
    EXPECT_EQ(failure_of([&] { doc.render_bgrx(1, 36); }), page2_fault());
}

// The page manager's and the blank finder's pictures: page 1 arrives, then the
// run fails naming page 2 (it is never judged blank).
TEST_P(DamagedPages, ThumbnailsStopAtThePageNamingIt)
{
    const QString path = input();
    std::vector<int> arrived;
    const std::string failure = failure_of([&] {
        pages::render_document_pages(path, 72, [&](int page, int, mu::Bgrx &&) {
            arrived.push_back(page);
            return true;
        });
    });
    EXPECT_EQ(arrived, std::vector<int>{0});
    EXPECT_EQ(failure, "Không vẽ được trang 2 '" + s(path) + "': " + page2_fault());
}

TEST_P(DamagedPages, PagesToImagesWriteNoPictureOfThem)
{
    const QString path = input();
    const QString out = dir.filePath("images");
    ASSERT_TRUE(QDir().mkpath(out));
    const std::vector<imgconv::PageEntry> entries = {{path, 0, 0, {}}, {path, 1, 0, {}}};
    const std::string failure =
        failure_of([&] { imgconv::write_pages_as_images(entries, imgconv::ImageFormat::Png, 50, out); });
    EXPECT_TRUE(contains(failure, "trang 2") && contains(failure, GetParam().fault)) << failure;
    const QString stem = QFileInfo(path).completeBaseName();
    EXPECT_EQ(testutil::list_dir(out), QStringList{stem + "_Trang_001.png"});
}

TEST_P(DamagedPages, BookletRefusesTheRunNamingTheFileAndPage)
{
    const QString path = input();
    const QString out = dir.filePath("out.pdf");
    booklet::ProcessingOptions options;
    options.allow_nonstandard_page_count = true;
    EXPECT_EQ(failure_of([&] { booklet::process_pdf(path, out, options); }),
              "Source page 2 of '" + s(path) + "' is damaged: " + GetParam().fault);
    EXPECT_EQ(testutil::read_file(path).toStdString(), GetParam().pdf);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{GetParam().name});
}

TEST_P(DamagedPages, CompressionRefusesTheFile)
{
    const QString path = input();
    const QString out = dir.filePath("out.pdf");
    const CompressResult r = compress_pdf_file(path, out, {.compress_under_20mb = true, .ensure_unique = false});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, ErrorCode::Damaged);
    EXPECT_EQ(s(r.error), std::string("Lỗi đọc trang: ") +
                              (std::string(GetParam().name) == "deep.pdf"
                                   ? std::string("trang 2: dữ liệu hỏng hoặc không đọc được (chi tiết: ") + GetParam().fault +
                                         ")"   // the page report already cannot measure it
                                   : std::string("trang 2 bị hỏng (") + GetParam().fault + ")"));
    EXPECT_EQ(testutil::read_file(path).toStdString(), GetParam().pdf);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{GetParam().name});
}

TEST_P(DamagedPages, PageManagerSaveRefusesThePage)
{
    const QString path = input();
    const QString out = dir.filePath("out.pdf");
    std::vector<pages::AssemblyItem> items(2);
    items[0].path = items[1].path = path;
    items[1].page_index = 1;
    try {
        pages::write_pages_pdf(items, out, pages::SaveMode::NewFile);
        ADD_FAILURE() << "no error";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.message().toStdString(), "Trang 2 bị hỏng, không lưu được '" + s(path) + "': " + GetParam().fault);
        EXPECT_EQ(e.code(), ErrorCode::Damaged);
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DamagedPages, ::testing::ValuesIn(damaged_pages()),
                         [](const auto &info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// A scan whose content stream MuPDF refuses to unpack whole (it draws it
// reading as it goes): the booklet names the file and the page in the
// program's words, MuPDF's text as the detail, and writes nothing.
TEST(DamagedScans, ABookletRunNamesTheFileAndPageItCannotPlace)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath("bomb.pdf");
    testutil::write_file(bomb, damaged::content_bomb_pdf());
    booklet::ProcessingOptions options;
    options.allow_nonstandard_page_count = true;
    EXPECT_EQ(failure_of([&] { booklet::process_pdf(bomb, dir.filePath("out.pdf"), options); }),
              "PDF processing failed: Không đọc được trang 1 của tệp '" + s(bomb) +
                  "': dữ liệu hỏng hoặc không đọc được (chi tiết: compression bomb detected)");
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"bomb.pdf"});
}

TEST(DamagedFirstPage, HasNoPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.pdf");
    testutil::write_file(path, damaged::deep_page_pdf(2, 1));
    EXPECT_EQ(failure_of([&] { pages::render_first_page(path); }),
              "Không xem trước được trang đầu '" + s(path) + "': trang bị hỏng: exception stack overflow!");
}

// A sound page MuPDF only warns about (a font not embedded, drawn with one of
// its own) is drawn: only errors, and warnings while a picture is decoded,
// mark a page.
TEST(PageWarnings, OfAFontStandInDoNotMarkThePage)
{
    PdfBuilder pdf;
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /TimesNewRomanPSMT /Flags 34 /FontBBox [0 0 "
                                   "1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>");
    const int cid = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TimesNewRomanPSMT /CIDSystemInfo << "
                            "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                            std::to_string(descriptor) + " 0 R /DW 500 >>");
    pdf.add_page(595, 842, "BT /F1 24 Tf 50 700 Td <002B0048004F004F0052> Tj ET",
                 "<< /Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /TimesNewRomanPSMT /Encoding /Identity-H "
                 "/DescendantFonts [" + std::to_string(cid) + " 0 R] >> >> >>");
    const mu::Document doc = mu::Document::open_bytes(pdf.build());
    const mu::PageReading reading = doc.read_page(0);
    EXPECT_EQ(reading.fault, "");
    EXPECT_EQ(reading.warnings, std::vector<std::string>{"non-embedded font using identity encoding: TimesNewRomanPSMT"});
    EXPECT_NO_THROW(doc.render(0, 72));
    EXPECT_NO_THROW(doc.render_bgrx(0, 72));
}

// A scan whose JPEG was cut: MuPDF draws its missing rows grey with a warning.
TEST(DamagedScanPicture, IsNeverDrawn)
{
    const std::string jpeg = scan_jpeg(600, 800, false, 85, 5);
    const std::string pdf = fixture_pdf({jpeg_page(jpeg.substr(0, jpeg.size() / 3), 600, 800, false)});
    const mu::Document doc = mu::Document::open_bytes(pdf);
    EXPECT_THROW(doc.render(0, 72), mu::DamagedError);
    // Drawn again, from a picture MuPDF would keep decoded; and through the
    // scan decoder of pages to images, full size and reduced.
    EXPECT_EQ(failure_of([&] { doc.render_bgrx(0, 72); }), "ảnh bị hỏng hoặc thiếu dữ liệu: premature end of file in jpeg");
    EXPECT_THROW(imgconv::render_page_rgb(doc, 0, 72), EngineError);
    EXPECT_THROW(imgconv::render_page_rgb(doc, 0, 20), EngineError);
}

// --- a page tree that lies ---

// One page under a tree that counts a billion: nothing is sized by the count
// (pages to images asked for gigabytes); every engine reports the broken tree.
TEST(LyingPageCount, IsReportedAsABrokenTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("count.pdf");
    testutil::write_file(path, damaged::lying_count_pdf());
    const std::string broken =
        "dữ liệu hỏng hoặc không đọc được (chi tiết: broken page tree: it counts 1000000000 pages in a file of 5 objects)";

    const mu::Document doc = mu::Document::open(path.toStdString());
    EXPECT_EQ(failure_of([&] { doc.page_count(); }), broken);
    EXPECT_THROW(mu::PageTable table(doc), mu::MuError);

    const std::string opening = "Không mở được tệp '" + s(path) + "': " + broken;
    EXPECT_EQ(failure_of([&] { imgconv::pdf_page_bounds(path); }), opening);
    EXPECT_EQ(failure_of([&] { pages::render_document_pages(path, 72, [](int, int, mu::Bgrx &&) { return true; }); }),
              opening);
    EXPECT_EQ(failure_of([&] { pages::render_first_page(path); }),
              "Không xem trước được trang đầu '" + s(path) + "': " + broken);
    EXPECT_EQ(s(get_pdf_page_details(path).summary_str), "Lỗi đọc trang: " + broken);

    // A count within the objects but past the pages is refused at the first missing page.
    testutil::write_file(path, damaged::lying_count_pdf(3));
    EXPECT_EQ(failure_of([&] { imgconv::pdf_page_bounds(path); }),
              "Không đọc được trang 2 của tệp '" + s(path) + "': dữ liệu hỏng hoặc không đọc được (chi tiết: cannot find page 2 in page tree)");
}

}  // namespace
