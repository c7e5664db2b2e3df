#pragma once
// A scanned page (one JPEG filling it) drawn by decoding the JPEG row by row
// and averaging it down as the rows come: a fraction of the cost (and of the
// memory) of MuPDF's full decode and smooth scaling.

#include "mupdf/mupdf_core.h"

#include <opencv2/core.hpp>

#include <optional>

namespace scanpage {

// The page as shown at dpi, as 8-bit RGB; nothing for any page that is not a
// plain scan, or whose JPEG does not decode (MuPDF's drawing then tells why).
std::optional<cv::Mat> render_scan_page(const mu::Document &doc, int page, double dpi);

}  // namespace scanpage
