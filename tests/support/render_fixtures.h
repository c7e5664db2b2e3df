#pragma once
// Grey pictures of rendered pages, for comparing what pages look like.

#include "mupdf/mupdf_core.h"

#include <cstdint>
#include <vector>

namespace testutil {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> px;   // row by row
    std::uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

GreyImage render_grey(const mu::Document &doc, int page, double dpi);
// Pixels [x0, x1) x [y0, y1).
GreyImage crop(const GreyImage &img, int x0, int y0, int x1, int y1);
// Turned by degrees (a multiple of 90), counter-clockwise as viewed.
GreyImage turn_ccw(const GreyImage &img, int degrees);
// Mean absolute difference of two pictures of one size; 255 when the sizes differ.
double mean_abs_diff(const GreyImage &a, const GreyImage &b);
// Mean grey value of pixels [x0, x1) x [y0, y1).
double mean_grey(const GreyImage &img, int x0, int y0, int x1, int y1);

}  // namespace testutil
