/*
 * Converts between pictures and PDFs. write_images_pdf encodes each ImageEntry as a JPEG and
 * appends one page per picture, sized by place_picture either to the picture or fitted into A4.
 * write_pages_as_images draws PDF pages, or takes given pictures, turns them, encodes them as
 * JPEG, PNG or WEBP, and writes each as a new numbered file in a folder. Both go through
 * in_list_order, which makes items on a thread pool but consumes them in list order on the calling
 * thread, reporting progress and entering the committing phase at the last item. Page drawing is
 * rationed by a shared PictureBudget, and the remaining functions render pages to RGB and read
 * page bounds.
 */
#include "pdf/convert/image_pdf_convert.h"

#include "base/file_safety.h"
#include "base/new_file.h"
#include "base/native_names.h"
#include "base/thread_pool.h"
#include "codec/image_codec.h"
#include "codec/jpeg_encoder.h"
#include "mupdf/mupdf_forget.h"
#include "mupdf/mupdf_image_files.h"
#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/pages/page_assembly.h"
#include "pdf/pages/picture_budget.h"
#include "pdf/pages/scan_page.h"
#include "pdf/pages/pages_common.h"

#include <QDir>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace imgconv {

namespace {

// A4 size in PDF points of 1/72 inch, used by place_picture for the A4 layouts.
constexpr double A4_SHORT = 595;
constexpr double A4_LONG = 842;
// Fixed quality for JPEG and WEBP from encode_picture, separate from the quality argument of
// write_images_pdf.
constexpr int WRITER_QUALITY = 75;

// Makes item i of n on the pool with make(maker, i), a maker of each thread's
// own from make_maker(), and hands the items to done(i, item) in list order on
// the calling thread, reporting a step after each. A failure is thrown when
// its item's turn comes, after done() ran for every item before it; so is a
// cancel, taken after each item but the last. At most max_threads threads make
// items (0: all).
template <typename T, typename MakeMaker, typename Done>
void in_list_order(std::size_t n, const RunControl &control, MakeMaker &&make_maker, Done &&done,
                   std::size_t max_threads = 0)
{
    pool::stream_in_order<T>(
        n, make_maker,
        [&](std::size_t i, T &&item) {
            done(i, std::move(item));
            // Committing is entered at the last item, before its step and cancel check, so a
            // cancel after every item is done no longer ends the run.
            if (i + 1 == n)
                control.enter(RunPhase::Committing);
            // Worked example: item i reports step i + 1 of n, so with 4 items the steps go 1/4 up
            // to 4/4.
            control.step(static_cast<int>(i + 1), static_cast<int>(n), {});
            control.stop_if_cancelled();
        },
        pool::StreamOptions{pool::Caller::Helps, max_threads});
}

mu::PdfWriteOptions images_pdf_options()
{
    mu::PdfWriteOptions o;
    o.garbage = 4;
    o.compress = true;
    o.compress_images = true;
    o.clean = true;
    return o;
}

}  // namespace

cv::Mat turn_clockwise(const cv::Mat &picture, int angle)
{
    cv::Mat out;
    // The angle is normalised into 0..359 first, so -90 becomes 270, a quarter turn
    // counter-clockwise. Values that are not a right angle return the picture as given, sharing
    // its pixels.
    switch (((angle % 360) + 360) % 360) {
    case 90: cv::rotate(picture, out, cv::ROTATE_90_CLOCKWISE); return out;
    case 180: cv::rotate(picture, out, cv::ROTATE_180); return out;
    case 270: cv::rotate(picture, out, cv::ROTATE_90_COUNTERCLOCKWISE); return out;
    default: return picture;
    }
}

Placement place_picture(PageLayout layout, int pixel_width, int pixel_height)
{
    Placement p;
    const double w = pixel_width;
    const double h = pixel_height;
    // For Original, one pixel is one point: a 1000x2000 picture gives a 1000x2000 page filled edge
    // to edge.
    if (layout == PageLayout::Original) {
        p.page_width = w;
        p.page_height = h;
        p.picture = {0, 0, w, h};
        return p;
    }
    const bool portrait = layout == PageLayout::A4Portrait;
    p.page_width = portrait ? A4_SHORT : A4_LONG;
    p.page_height = portrait ? A4_LONG : A4_SHORT;
    // Fits the whole picture inside the page and centres it. Worked example: 1000x2000 pixels on
    // portrait A4 give scale min(0.595, 0.421) = 0.421, so the picture is 421 wide, x runs from 87
    // to 508, and y runs from 0 to 842.
    const double scale = std::min(p.page_width / w, p.page_height / h);
    const double x0 = (p.page_width - w * scale) / 2;
    const double y0 = (p.page_height - h * scale) / 2;
    p.picture = {x0, y0, x0 + w * scale, y0 + h * scale};
    return p;
}

void write_images_pdf(const std::vector<ImageEntry> &entries, PageLayout layout, int quality, const QString &path,
                      const RunControl &control)
{
    // An empty list fails before any document is made.
    if (entries.empty())
        pages::fail(ErrorCode::BadInput, QStringLiteral("Không có ảnh nào để ghi"), path);
    mu::Document doc = mu::Document::new_pdf();
    in_list_order<image_codec::EncodedJpeg>(
        entries.size(), control,
        [&] {
            // Each thread gets its own maker. An in-memory picture is turned and encoded directly;
            // otherwise the file at path is read and transcoded to JPEG with the angle applied.
            return [&](std::size_t i) {
                const ImageEntry &e = entries[i];
                if (!e.picture.empty())
                    return image_codec::encode_jpeg(image_codec::picture_of(e.picture, e.angle), quality);
                return image_codec::transcode_jpeg(image_codec::read_image_file(e.path), QFileInfo(e.path).fileName(),
                                                   e.angle, quality);
            };
        },
        [&](std::size_t i, image_codec::EncodedJpeg &&e) {
            // done runs on the calling thread in list order, so pages are appended to doc one at a
            // time and in entry order.
            const Placement p = place_picture(layout, e.width, e.height);
            try {
                mu::append_jpeg_page_at(doc, e.bytes, e.width, e.height, e.components, p.page_width, p.page_height,
                                        p.picture);
            } catch (const mu::MuError &err) {
                // An append failure keeps MuPDF's code and names the entry's path.
                pages::fail(err.code(), QStringLiteral("Không thêm được trang ảnh"), entries[i].path, err.message());
            }
        });
    // When something already exists at path the save replaces it; otherwise it writes a new file.
    const pages::SaveMode mode = native::kind_of(path, false) != native::Kind::Missing ? pages::SaveMode::ReplaceFile
                                                                                        : pages::SaveMode::NewFile;
    // The saved file is expected to hold one page per entry.
    pages::save_pages_document(doc, static_cast<int>(entries.size()), path, mode, images_pdf_options());
}

QString format_extension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return QStringLiteral("png");
    case ImageFormat::Webp: return QStringLiteral("webp");
    case ImageFormat::Jpeg: break;
    }
    // Jpeg breaks out of the switch and lands on "jpg", the same result as any other unmatched
    // value.
    return QStringLiteral("jpg");
}

bool format_from_extension(const QString &extension, ImageFormat *format)
{
    // Matching ignores case, and "jpg" and "jpeg" both mean JPEG. An unknown extension returns
    // false and leaves *format untouched.
    const QString e = extension.toLower();
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        *format = ImageFormat::Jpeg;
    else if (e == QLatin1String("png"))
        *format = ImageFormat::Png;
    else if (e == QLatin1String("webp"))
        *format = ImageFormat::Webp;
    else
        return false;
    return true;
}

std::vector<mu::PageBox> pdf_page_bounds(const QString &pdf_path)
{
    const mu::Document doc = pages::open_pdf(pdf_path);
    // The index is held for the loop that reads each page's bounds by number.
    const mu::PageIndex index(doc);
    std::vector<mu::PageBox> bounds;
    const int n = doc.page_count();
    for (int i = 0; i < n; ++i) {
        try {
            bounds.push_back(doc.page_bounds(i));
        } catch (const mu::MuError &e) {
            // A failed page is named 1-based, with MuPDF's code and message carried along.
            pages::fail(e.code(), QStringLiteral("Không đọc được trang %1 của tệp").arg(i + 1), pdf_path, e.message());
        }
    }
    return bounds;
}

namespace {

// The page as shown at dpi as 8-bit RGB, handed to use(picture, borrowed)
// while its pixels live: borrowed pixels are MuPDF's, to be copied if kept.
// A page that cannot be drawn fails naming pdf_path (when given).
template <typename Use>
auto with_page_rgb(const mu::Document &doc, const QString &pdf_path, int page, double dpi, Use &&use)
{
    // A picture from render_scan_page is owned by the caller, so it is passed as not borrowed.
    // Only when that yields nothing is the page drawn by MuPDF.
    if (std::optional<cv::Mat> scan = scanpage::render_scan_page(doc, page, dpi))
        return use(*scan, false);
    mu::Pixmap pix;
    try {
        if (page < 0 || page >= doc.page_count())
            throw mu::MuError(0, "page " + std::to_string(page + 1) + " is missing");
        pix = doc.render(page, dpi);
    } catch (const mu::MuError &e) {
        pages::fail(e.code(), QStringLiteral("Không vẽ được trang %1").arg(page + 1), pdf_path, e.message());
    }
    // The Mat wraps the pixmap's samples without copying, using its stride as the row step. It is
    // valid only until pix goes out of scope when this function returns.
    cv::Mat view(pix.height(), pix.width(), CV_8UC3, const_cast<unsigned char *>(pix.samples()),
                 static_cast<std::size_t>(pix.stride()));
    return use(view, true);
}

}  // namespace

cv::Mat render_page_rgb(const mu::Document &doc, int page, double dpi)
{
    return with_page_rgb(doc, {}, page, dpi, [](cv::Mat &picture, bool borrowed) {
        // Borrowed pixels are cloned because the pixmap they belong to is freed on return.
        return borrowed ? picture.clone() : std::move(picture);
    });
}

cv::Mat render_page_rgb(const QString &pdf_path, int page, double dpi)
{
    // The document opened here is also released on return, which is another reason the borrowed
    // view is cloned.
    return with_page_rgb(pages::open_pdf(pdf_path), pdf_path, page, dpi, [](cv::Mat &picture, bool borrowed) {
        return borrowed ? picture.clone() : std::move(picture);
    });
}

namespace {

// A little-endian TIFF structure of three tags, XResolution and YResolution
// (dpi / 1) and ResolutionUnit (inch): the EXIF a WEBP carries its resolution in.
std::string exif_resolution(int dpi)
{
    std::string tiff;
    const auto u16 = [&](unsigned v) {
        tiff += static_cast<char>(v & 0xFF);
        tiff += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::uint32_t ifd = 8, entries = 3;
    // Worked example: values = 8 + 2 + 3 * 12 + 4 = 50. XResolution's rational sits at offset 50
    // and YResolution's at 58, for 66 bytes in all.
    const std::uint32_t values = ifd + 2 + entries * 12 + 4;   // the two rationals follow the directory
    tiff += "II";
    u16(42);
    u32(ifd);
    u16(entries);
    const auto tag = [&](unsigned id, unsigned type, std::uint32_t value) {
        u16(id);
        u16(type);
        // Each tag holds one value: an offset to a rational for the resolutions, or the SHORT
        // itself for the unit.
        u32(1);
        u32(value);
    };
    tag(0x011A, 5, values);        // XResolution, RATIONAL at values
    tag(0x011B, 5, values + 8);    // YResolution
    tag(0x0128, 3, 2);             // ResolutionUnit, SHORT: inches
    u32(0);                        // no further directory
    for (int i = 0; i < 2; ++i) {
        // Each rational is written as dpi over 1, X first and then Y, matching the offsets in the
        // tags.
        u32(static_cast<std::uint32_t>(dpi));
        u32(1);
    }
    return tiff;
}

// The simple encoder's WEBP with an EXIF chunk stating dpi.
std::string webp_with_resolution(const std::string &webp, int dpi, const QString &what)
{
    const std::string exif = exif_resolution(dpi);
    const WebPData image{reinterpret_cast<const std::uint8_t *>(webp.data()), webp.size()};
    const WebPData chunk{reinterpret_cast<const std::uint8_t *>(exif.data()), exif.size()};
    // The mux is created with copy_data 0, so it refers to webp's bytes, which outlive it. The
    // EXIF chunk is added with copy_data 1.
    WebPMux *mux = WebPMuxCreate(&image, 0);
    WebPData out;
    WebPDataInit(&out);
    const bool ok = mux && WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
    std::string bytes = ok ? std::string(reinterpret_cast<const char *>(out.bytes), out.size) : std::string();
    // Both the assembled data and the mux are freed before any failure is thrown.
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    if (!ok)
        pages::fail(ErrorCode::Encode, what, {}, QStringLiteral("không ghi được độ phân giải vào WEBP"));
    return bytes;
}

}  // namespace

std::string encode_picture(const cv::Mat &rgb, ImageFormat format, int dpi)
{
    const QString what = QStringLiteral("Không mã hóa được ảnh sang %1").arg(format_extension(format).toUpper());
    // Only non-empty 8-bit, three-channel pictures are accepted. rgb.step is passed on as the row
    // stride.
    if (rgb.empty() || rgb.type() != CV_8UC3)
        pages::fail(ErrorCode::Encode, what, {}, QStringLiteral("ảnh không phải 8 bit màu"));
    const auto stride = static_cast<std::ptrdiff_t>(rgb.step);
    try {
        switch (format) {
        case ImageFormat::Jpeg:
            // Worked example: the JPEG is written at WRITER_QUALITY with subsampling 2 and records
            // dpi, so a 150 dpi request stores 150.
            return jpeg::encode(rgb.data, rgb.cols, rgb.rows, 3, stride,
                                {.quality = WRITER_QUALITY, .subsampling = 2, .optimize = false, .dpi = dpi});
        case ImageFormat::Png: return mu::encode_png_rgb(rgb.data, rgb.cols, rgb.rows, stride, dpi);
        case ImageFormat::Webp: {
            std::uint8_t *out = nullptr;
            const std::size_t size =
                WebPEncodeRGB(rgb.data, rgb.cols, rgb.rows, static_cast<int>(stride), WRITER_QUALITY, &out);
            std::string bytes(reinterpret_cast<const char *>(out), size);
            WebPFree(out);
            if (size == 0)
                pages::fail(ErrorCode::TooLarge, what, {},
                            QStringLiteral("ảnh quá lớn cho WEBP (tối đa 16383 điểm ảnh mỗi chiều)"));
            return webp_with_resolution(bytes, dpi, what);
        }
        }
    } catch (const mu::MuError &e) {
        pages::fail(ErrorCode::Encode, what, {}, e.message());
    } catch (const EngineError &e) {
        if (e.code() != ErrorCode::Encode)
            throw;
        pages::fail(ErrorCode::Encode, what, {}, e.why());
    }
    // Reached only when format matches none of the cases above.
    pages::fail(ErrorCode::Encode, what);
}

QString page_image_name(const QString &pdf_name, int position, ImageFormat format)
{
    // The position is zero-padded to at least three digits. "book", 7, Png gives
    // "book_Trang_007.png", and position 1000 keeps all four digits.
    return pdf_name + QStringLiteral("_Trang_") + QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')) + '.' +
           format_extension(format);
}

namespace {

// The pixels a page drawn at dpi holds, and as much again when it is turned.
std::size_t picture_bytes(const mu::Document &doc, int page, double dpi, int angle)
{
    try {
        const mu::PageBox box = doc.page_bounds(page);
        // Worked example: an A4 page of 595x842 at 150 dpi gives ceil(1239.58) * ceil(1754.17) =
        // 1240 * 1755 = 2,176,200 pixels. That is 6,528,600 bytes at three per pixel, or
        // 13,057,200 when turned, because the turned copy is held alongside the drawn one.
        const double pixels = std::ceil((box.x1 - box.x0) * dpi / 72) * std::ceil((box.y1 - box.y0) * dpi / 72);
        const int a = ((angle % 360) + 360) % 360;
        return static_cast<std::size_t>(std::max(0.0, pixels)) * 3 * (a == 90 || a == 180 || a == 270 ? 2 : 1);
    } catch (const mu::MuError &) {
        // Counting nothing here lets the budget pass the page, so the drawing reports the real
        // failure.
        return 0;   // its drawing tells what is wrong
    }
}

// The page drawn at dpi, turned by angle and encoded as format; its pixels are
// counted in budget from before they are drawn until they are encoded.
std::string page_image(const mu::Document &doc, const QString &pdf_path, int page, int angle, double dpi,
                       ImageFormat format, pages::PictureBudget &budget)
{
    // The hold counts the bytes for the whole call, including drawing, turning and encoding, and
    // releases them when the function returns.
    const pages::PictureBudget::Hold hold(budget, picture_bytes(doc, page, dpi, angle));
    std::string encoded = with_page_rgb(doc, pdf_path, page, dpi, [&](const cv::Mat &picture, bool) {
        return encode_picture(turn_clockwise(picture, angle), format, static_cast<int>(dpi));
    });
    mu::forget_stored(doc);   // what the page loaded is not needed for the next
    return encoded;
}

}  // namespace

std::vector<QString> write_pages_as_images(const std::vector<PageEntry> &entries, ImageFormat format, int dpi,
                                           const QString &folder, const RunControl &control)
{
    // The output folder must already exist as a folder; nothing is created.
    if (native::kind_of(folder) != native::Kind::Folder)
        pages::fail(ErrorCode::FileSystem, QStringLiteral("Thư mục xuất không tồn tại"), folder);
    std::vector<QString> written;
    written.reserve(entries.size());
    // Each thread opens a PDF once and keeps it, with its pages found by number,
    // for the entries it renders. A page is drawn only while the pictures drawn
    // and not yet encoded fit the budget.
    struct OpenPdf {
        mu::Document doc;
        std::unique_ptr<mu::PageIndex> index;
    };
    using Opened = std::map<QString, OpenPdf>;
    pages::PictureBudget budget(pages::PAGE_PICTURE_BUDGET);
    in_list_order<std::string>(
        entries.size(), control,
        [&] {
            // make_maker returns a fresh lambda with its own empty map, so each thread keeps its
            // own open documents, which live as long as its maker.
            return [&, opened = Opened()](std::size_t i) mutable {
                const PageEntry &e = entries[i];
                // A given picture skips the PDF and the budget. It is encoded at its own
                // picture_dpi when that is positive, otherwise at dpi.
                if (!e.picture.empty())
                    return encode_picture(turn_clockwise(e.picture, e.angle), format,
                                          e.picture_dpi > 0 ? e.picture_dpi : dpi);
                auto at = opened.find(e.pdf_path);
                if (at == opened.end()) {
                    at = opened.emplace(e.pdf_path, OpenPdf{pages::open_pdf(e.pdf_path), nullptr}).first;
                    // The index is built after emplace so that it refers to the document at its
                    // place in the map, which std::map does not move.
                    at->second.index = std::make_unique<mu::PageIndex>(at->second.doc);
                }
                return page_image(at->second.doc, e.pdf_path, e.page_idx, e.angle, dpi, format, budget);
            };
        },
        [&](std::size_t i, std::string &&bytes) {
            // Files are numbered by list position i + 1, not by page number, so the third entry is
            // _Trang_003 whichever page it shows.
            const QString name =
                page_image_name(QFileInfo(entries[i].pdf_path).completeBaseName(), static_cast<int>(i) + 1, format);
            // fromRawData wraps bytes without copying; bytes lives until the call returns.
            // write_new_file does not replace an existing file.
            written.push_back(fsafe::write_new_file(
                folder, name, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                QStringLiteral("Không ghi được ảnh")));
        },
        pages::drawing_threads(pages::PAGE_PICTURE_BUDGET, dpi));
    // Paths are returned in entry order, since done appends them in list order.
    return written;
}

}  // namespace imgconv
