/*
 * Draws a page that is a single JPEG by decoding that JPEG straight to the page's shown size, then
 * turning and mirroring it as the page shows it. Any failure to find or decode the JPEG yields
 * nothing.
 */
#include "pdf/pages/scan_page.h"

#include "codec/jpeg_decoder.h"
#include "mupdf/mupdf_images.h"

#include <opencv2/imgproc.hpp>

namespace scanpage {

std::optional<cv::Mat> render_scan_page(const mu::Document &doc, int page, double dpi)
{
    std::optional<mu::SoleJpeg> scan;
    try {
        scan = mu::sole_page_jpeg(doc, page, dpi);
    } catch (const mu::MuError &) {
        return std::nullopt;   // MuPDF's drawing tells what is wrong
    }
    if (!scan || scan->page_width <= 0 || scan->page_height <= 0)
        return std::nullopt;
    // With a quarter turn the JPEG is decoded at the page's height by its width and transposed
    // afterwards, so a 600 by 800 page needs an 800 by 600 decode.
    const int want_w = scan->transpose ? scan->page_height : scan->page_width;
    const int want_h = scan->transpose ? scan->page_width : scan->page_height;
    cv::Mat picture;
    try {
        if (scan->width >= want_w && scan->height >= want_h) {
            picture = jpeg::decode_rgb_area(scan->jpeg, want_w, want_h);
        } else {   // a JPEG coarser than the page drawn: decoded whole and enlarged
            cv::resize(jpeg::decode_rgb_at_least(scan->jpeg, want_w, want_h), picture, cv::Size(want_w, want_h), 0, 0,
                       cv::INTER_LINEAR);
        }
    } catch (const EngineError &) {   // decode_error
        return std::nullopt;
    }
    if (scan->transpose)
        cv::transpose(picture, picture);
    if (scan->flip_x || scan->flip_y)
        cv::flip(picture, picture, scan->flip_x && scan->flip_y ? -1 : scan->flip_x ? 1 : 0);
    return picture;
}


}  // namespace scanpage
