#pragma once
// The two-way converter between images and PDF: a list of pictures written as
// one new PDF (one JPEG a page), and PDF pages written as JPEG, PNG or WEBP
// files that never replace an existing file. GUI-free: the converter dialog and
// velmoran-bench img2pdf / pdf2img call the same functions.

#include "base/engine_error.h"
#include "base/run_control.h"
#include "mupdf/mupdf_core.h"

#include <QString>

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace imgconv {

// The runs below report a step (items done, items in all) after each item and
// take a cancel there (RunCancelled) until the last item is done: what follows
// it (writing the PDF) is their point of no return.

// The picture turned clockwise by 0, 90, 180 or 270 degrees (another angle: as it is).
cv::Mat turn_clockwise(const cv::Mat &picture, int angle);

// ---- images to one PDF ----

enum class PageLayout {
    Original,      // the page as large as the picture, one point a pixel
    A4Portrait,    // 595 x 842 points
    A4Landscape,   // 842 x 595 points
};

struct ImageEntry {
    QString path;     // the image file, read when picture is empty
    int angle = 0;    // clockwise turn on top of the picture
    cv::Mat picture;  // 8-bit BGR standing for the file (a crop), or empty
};

// A page and where its picture is drawn, in points (origin at the bottom left):
// the whole page, or fitted and centred on an A4 page.
struct Placement {
    double page_width = 0;
    double page_height = 0;
    mu::PageBox picture;
};
Placement place_picture(PageLayout layout, int pixel_width, int pixel_height);

// Writes the entries as one PDF, one picture a page in list order, each stored
// as a JPEG at quality. The file is built in a temporary beside path, read
// back and checked, then moved onto path (an existing regular file is
// replaced; anything else there is refused). No document information is set.
// Throws EngineError naming what failed; path is then as it was.
void write_images_pdf(const std::vector<ImageEntry> &entries, PageLayout layout, int quality, const QString &path,
                      const RunControl &control = {});

// ---- PDF pages to image files ----

enum class ImageFormat { Jpeg, Png, Webp };

// "jpg", "png" or "webp".
QString format_extension(ImageFormat format);
// The format of "jpg" / "jpeg", "png" or "webp" (any case); false when none.
bool format_from_extension(const QString &extension, ImageFormat *format);

// The shown size (after the page's own rotation) of every page of a PDF, in
// points. Throws EngineError (unreadable, locked by a password).
std::vector<mu::PageBox> pdf_page_bounds(const QString &pdf_path);

// The page as shown, rendered at dpi without alpha, as 8-bit RGB. Throws EngineError.
cv::Mat render_page_rgb(const mu::Document &doc, int page, double dpi);
cv::Mat render_page_rgb(const QString &pdf_path, int page, double dpi);

// 8-bit RGB encoded as format: JPEG and WEBP at quality 75, PNG lossless; the
// file states dpi dots per inch (JPEG: its JFIF density, PNG: its pHYs chunk,
// WEBP: an EXIF chunk). Throws EngineError.
std::string encode_picture(const cv::Mat &rgb, ImageFormat format, int dpi);

struct PageEntry {
    QString pdf_path;
    int page_idx = 0;     // from 0
    int angle = 0;        // clockwise turn on top of the page as shown
    cv::Mat picture;      // 8-bit RGB standing for the page (a crop), or empty
    int picture_dpi = 0;  // the resolution picture was cut at; 0: the run's
};

// "{pdf_name}_Trang_{position, at least three digits}.{extension}".
QString page_image_name(const QString &pdf_name, int position, ImageFormat format);

// Writes every entry, in list order, as an image in folder: its picture, or
// its page rendered at dpi, turned by its angle, named page_image_name with
// its 1-based position, stating the resolution its pixels have. Returns the paths written. On a failure the files
// written before it stay and an EngineError naming the entry is thrown.
std::vector<QString> write_pages_as_images(const std::vector<PageEntry> &entries, ImageFormat format, int dpi,
                                           const QString &folder, const RunControl &control = {});

}  // namespace imgconv
