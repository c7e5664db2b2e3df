/*
 * Turns a rendered page into a plain grey picture and offers crop, rotation and averaging helpers
 * for comparing pages. Pixels sit row by row in px, so each helper indexes y * width + x and
 * returns a fresh GreyImage rather than changing its input.
 */
#include "support/render_fixtures.h"

#include <cstdlib>

namespace testutil {

GreyImage render_grey(const mu::Document &doc, int page, double dpi)
{
    const mu::Pixmap pix = doc.render(page, dpi, true);
    GreyImage img{pix.width(), pix.height(), {}};
    img.px.resize(static_cast<size_t>(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.px[static_cast<size_t>(y) * img.width + x] = pix.samples()[y * pix.stride() + x];
    return img;
}

GreyImage crop(const GreyImage &img, int x0, int y0, int x1, int y1)
{
    GreyImage out{x1 - x0, y1 - y0, {}};
    out.px.reserve(static_cast<size_t>(out.width) * out.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.px.push_back(img.at(x, y));
    return out;
}

GreyImage turn_ccw(const GreyImage &img, int degrees)
{
    // Reduces degrees to 0..3 quarter turns, negative values included: -90 gives (-1 % 4 + 4) % 4
    // = 3.
    const int turns = ((degrees / 90) % 4 + 4) % 4;
    GreyImage cur = img;
    for (int t = 0; t < turns; ++t) {
        // One quarter turn to the left: the right column becomes the top row.
        GreyImage next{cur.height, cur.width, {}};
        next.px.resize(cur.px.size());
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x)
                next.px[static_cast<size_t>(y) * next.width + x] = cur.at(cur.width - 1 - y, x);
        cur = std::move(next);
    }
    return cur;
}

double mean_abs_diff(const GreyImage &a, const GreyImage &b)
{
    // 255, the largest possible mean difference, also answers for empty pictures.
    if (a.width != b.width || a.height != b.height || a.px.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        sum += std::abs(int(a.px[i]) - int(b.px[i]));
    return sum / static_cast<double>(a.px.size());
}

double mean_grey(const GreyImage &img, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += img.at(x, y);
    // The region must be non-empty, since its area is the divisor.
    return sum / static_cast<double>((x1 - x0) * (y1 - y0));
}

}  // namespace testutil
