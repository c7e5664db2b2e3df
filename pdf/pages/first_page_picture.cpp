/*
 * Draws page 1 of a PDF for preview, lowering the dpi so the longest side stays within a pixel
 * limit. A page that scanpage::render_scan_page returns a picture for is converted from RGB to
 * BGRX; any other page is drawn by the document itself. MuPDF failures are rethrown as EngineError
 * with the preview message.
 */
#include "pdf/pages/first_page_picture.h"

#include "base/native_names.h"
#include "pdf/pages/scan_page.h"


#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pages {

namespace {

const QString kCannotShow = QStringLiteral("Không xem trước được trang đầu");

// An RGB picture in the layout the window shows.
mu::Bgrx to_bgrx(const cv::Mat &rgb)
{
    mu::Bgrx out;
    out.width = rgb.cols;
    out.height = rgb.rows;
    // The buffer holds stride × rows bytes, using the stride that Bgrx reports for this width.
    out.bytes = std::make_unique<unsigned char[]>(static_cast<std::size_t>(out.stride()) * rgb.rows);
    // The view writes straight into out's buffer; its size and type already match, so cvtColor
    // fills it in place.
    cv::Mat view(rgb.rows, rgb.cols, CV_8UC4, out.bytes.get(), static_cast<std::size_t>(out.stride()));
    cv::cvtColor(rgb, view, cv::COLOR_RGB2BGRA);
    return out;
}

}  // namespace

double bounded_dpi(const mu::PageBox &bounds, double dpi, int max_side)
{
    const double longest = std::max(std::abs(bounds.width()), std::abs(bounds.height()));
    // Catches a zero-sized box as well as NaN bounds, which would otherwise give a useless dpi.
    if (!(longest > 0))
        return dpi;
    // For an 842-point page at 150 dpi with 3000 pixels allowed, 3000 × 72 / 842 ≈ 256.5, so 150
    // stands; a 5000-point page gets 43.2.
    return std::min(dpi, max_side * 72.0 / longest);
}

mu::Bgrx render_first_page(const QString &path, double dpi, int max_side)
{
    try {
        const mu::Document doc = mu::Document::open(native::path(path));
        if (doc.needs_password())
            throw EngineError(ErrorCode::BadInput, kCannotShow, path, QStringLiteral("tệp PDF được bảo vệ bằng mật khẩu"));
        if (doc.page_count() == 0)
            return {};
        const double page_dpi = bounded_dpi(doc.page_bounds(0), dpi, max_side);
        if (std::optional<cv::Mat> scan = scanpage::render_scan_page(doc, 0, page_dpi))
            return to_bgrx(*scan);
        return doc.render_bgrx(0, page_dpi);
    } catch (const mu::MuError &e) {
        throw EngineError(e.code(), kCannotShow, path, e.why());
    }
}

}  // namespace pages
