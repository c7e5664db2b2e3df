/*
 * Builds the member-folder fixtures the tests write to disk: PDFs whose pages are padded JPEGs of
 * chosen byte sizes, PDFs grown to an exact file size, small encoded pictures, and a whole unit
 * tree. pdf_of_size calls pdf_with_pages again and again, moving the size error into the last page
 * each time. write_unit and write_member_with_raw_names combine these writers with standard names
 * from the built-in ruleset. Pictures are drawn with OpenCV and encoded through the imgfix
 * writers.
 */
#include "support/member_fixtures.h"

#include "base/native_names.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"
#include "support/image_fixtures.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFile>

#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace memberfix {

namespace {

// Every padded page has these pixel dimensions, so pages differ only in the byte count asked for
// and the last argument given to padded_jpeg.
constexpr int PIXEL_WIDTH = 300;
constexpr int PIXEL_HEIGHT = 420;

FixturePage padded_page(std::size_t bytes, int index)
{
    // index + 1 is narrowed to unsigned char, so the first page passes 1 and the value wraps after
    // 255 pages.
    return jpeg_page(padded_jpeg(PIXEL_WIDTH, PIXEL_HEIGHT, bytes, static_cast<unsigned char>(index + 1)), PIXEL_WIDTH,
                     PIXEL_HEIGHT, false);
}

imgfix::Raster picture(int width, int height, int shade = 0)
{
    // shade lowers the background's second channel and raises the disc's first channel, which is
    // how the pages of write_multipage_tiff differ from each other.
    cv::Mat img(height, width, CV_8UC3, cv::Scalar(160, 180 - shade, 200));
    cv::circle(img, {width / 2, height / 3}, width / 4, cv::Scalar(140 + shade, 90, 60), cv::FILLED);
    // A freshly allocated Mat is continuous, so datastart..dataend is rows of width * 3 packed
    // bytes, the layout Raster::at expects.
    return {width, height, 3, std::vector<std::uint8_t>(img.datastart, img.dataend)};
}

}  // namespace

std::string pdf_with_pages(const std::vector<std::size_t> &page_bytes)
{
    std::vector<FixturePage> pages;
    for (std::size_t i = 0; i < page_bytes.size(); ++i)
        pages.push_back(padded_page(page_bytes[i], static_cast<int>(i)));
    return fixture_pdf(pages);
}

std::string pdf_of_size(std::int64_t total, int pages)
{
    // Each page starts at total / pages bytes; the integer-division remainder and all PDF overhead
    // are left for the loop to absorb.
    std::vector<std::size_t> sizes(static_cast<std::size_t>(pages), static_cast<std::size_t>(total / pages));
    // The container's overhead is only known after building, so each try measures the result and
    // moves the difference into the last page. For example, if 22 pages of 1000000 bytes come out
    // at 22003000 bytes, the last page is asked for 997000.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string pdf = pdf_with_pages(sizes);
        const std::int64_t delta = total - static_cast<std::int64_t>(pdf.size());
        if (delta == 0)
            return pdf;
        sizes.back() = static_cast<std::size_t>(static_cast<std::int64_t>(sizes.back()) + delta);
    }
    throw std::runtime_error("pdf_of_size: size not reached");
}

// The extension is compared exactly and case-sensitively, so ".JPG" or "jpg" throws.
std::string encoded_image(const char *ext, int width, int height)
{
    const imgfix::Raster r = picture(width, height);
    const std::string e(ext);
    if (e == ".jpg")
        return imgfix::jpeg(r);
    if (e == ".bmp")
        return imgfix::bmp(r);
    if (e == ".webp")
        return imgfix::webp(r);
    if (e == ".tif" || e == ".tiff")
        return imgfix::tiff({r});
    if (e == ".png")
        return imgfix::png(r);
    throw std::invalid_argument("encoded_image: no writer for " + e);
}

void write_multipage_tiff(const QString &path, int pages)
{
    std::vector<imgfix::Raster> frames;
    for (int i = 0; i < pages; ++i)
        frames.push_back(picture(40, 50, i * 30));
    testutil::write_file(path, imgfix::tiff(frames));
}

QStringList unit_codes() { return {"01", "02", "03", "45", "52"}; }

QString standard_pdf_name(const QString &code)
{
    // Static, so the built-in rules are fetched on the first call and reused by every later one.
    static const RuleMapPtr rules = RulesetManager::get_builtin_rules();
    return rules->value(code) + ".pdf";
}

void write_unit(const QString &root)
{
    const QDir r(root);
    const QString a = r.filePath(QString(CELL_1) + "/" + MEMBER_A);
    const QString bad = r.filePath(QString(CELL_1) + "/" + MEMBER_BAD);
    const QString a2 = r.filePath(QString(CELL_2) + "/" + MEMBER_A2);
    const QString b = r.filePath(QString(CELL_2) + "/" + MEMBER_B);
    // One single-page PDF, written under every name where only the file's presence matters.
    const std::string small = pdf_with_pages({20000});

    testutil::write_file(bad + "/01 scan.pdf", small);

    testutil::write_file(a + "/anh.png", encoded_image(".png"));
    testutil::write_file(a + "/01 scan.pdf", small);
    // Exactly 22000000 bytes, about 1000000 per page.
    testutil::write_file(a + "/02 scan.pdf", pdf_of_size(22000000, 22));
    testutil::write_file(a + "/" + standard_pdf_name("03"), pdf_with_pages({20000, 1300000, 20000}));

    testutil::write_file(a2 + "/anh.jpg", encoded_image(".jpg"));
    for (const char *code : {"01", "02", "03"})
        testutil::write_file(a2 + "/" + standard_pdf_name(code), small);

    testutil::write_file(b + "/anh.bmp", encoded_image(".bmp"));
    testutil::write_file(b + "/" + standard_pdf_name("45"), small);
}

QString write_member_with_raw_names(const QString &cell)
{
    // Names go through native::decode from raw bytes so the 0xff and 0xe9 bytes reach the file
    // system unchanged; they are written with write_native_file for the same reason.
    const QString member = cell + u'/' + native::decode(QByteArray(MEMBER_RAW));
    testutil::write_native_file(member + u'/' + native::decode(QByteArray("01.pdf")), pdf_with_pages({20000}));
    testutil::write_native_file(member + u'/' + native::decode(QByteArray("03 caf\xe9.pdf")),
                                pdf_with_pages({1300000}));
    testutil::write_native_file(member + u'/' + native::decode(QByteArray("anh \xff.png")), encoded_image(".png"));
    return member;
}

}  // namespace memberfix
