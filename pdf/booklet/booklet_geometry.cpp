// The booklet engine's page geometry: normalised scans, cut rectangles and
// the pieces clipped from them.
#include "pdf/booklet/booklet_pdf_engine.h"

#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"

#include <cmath>

namespace booklet {

using detail::fail;

namespace {

// Top-left coordinates of rect (given in a w x h page) after turning the page
// clockwise by r degrees.
Rect turn_clockwise(const Rect &r, double w, double h, int degrees)
{
    // A point (x, y) goes to (h - y, x) at 90 degrees, so the turned page is h wide; for a 100 x
    // 200 page, {10, 20, 30, 40} becomes {160, 10, 180, 30}. The corners are swapped so that x0 <
    // x1 and y0 < y1 still hold. Any angle other than 90, 180 or 270 leaves the rect as it is.
    switch (degrees) {
    case 90: return Rect{h - r.y1, r.x0, h - r.y0, r.x1};
    case 180: return Rect{w - r.x1, h - r.y1, w - r.x0, h - r.y0};
    case 270: return Rect{r.y0, w - r.x1, r.y1, w - r.x0};
    default: return r;
    }
}

QString number_text(double v)
{
    // Whole values print without a decimal point (90.0 gives "90"); the 1e15 bound keeps the cast
    // within long long. Other values keep 7 significant digits, so 1.2345678 prints as 1.234568.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<long long>(v));
    return QString::number(v, 'g', 7);   // PDF reals are floats
}

}  // namespace

std::pair<Rect, Rect> calculate_split_rectangles(double page_width, double page_height, ResolvedSplitMode split_mode,
                                                 double split_ratio)
{
    // NaN compares false with everything, so it must be refused here; the range tests below would
    // let it pass.
    if (!std::isfinite(page_width) || !std::isfinite(page_height) || !std::isfinite(split_ratio))
        fail("Invalid split dimensions or ratio.");
    if (page_width <= 0 || page_height <= 0)
        fail("Page dimensions must be positive.");
    // The ratio must lie strictly inside 0..1, so neither half is empty.
    if (split_ratio <= 0 || split_ratio >= 1)
        fail("split_ratio must be between 0 and 1.");
    std::pair<Rect, Rect> rects;
    if (split_mode == ResolvedSplitMode::TopBottom) {
        // For a 600 x 800 page and ratio 0.4 the cut is at 320, giving halves {0, 0, 600, 320} and
        // {0, 320, 600, 800}, which share the cut line.
        const double cut = page_height * split_ratio;
        rects = {Rect{0, 0, page_width, cut}, Rect{0, cut, page_width, page_height}};
    } else if (split_mode == ResolvedSplitMode::LeftRight) {
        const double cut = page_width * split_ratio;
        rects = {Rect{0, 0, cut, page_height}, Rect{cut, 0, page_width, page_height}};
    } else {
        // Reached only by a value outside the enum's two members.
        fail(OptionVocabulary<ResolvedSplitMode>::unknown);
    }
    detail::_validate_clip(rects.first, page_width, page_height);
    detail::_validate_clip(rects.second, page_width, page_height);
    return rects;
}

namespace detail {

double rotation_mod_360(double rotation)
{
    // std::fmod keeps the sign of its first argument, so a negative remainder is moved up: -90
    // gives 270, and 450 gives 90.
    const double r = std::fmod(rotation, 360.0);
    return r < 0 ? r + 360.0 : r;
}

ResolvedSplitMode _recommend_split_mode(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        fail("Invalid PDF page dimensions.");
    // A square page is split left and right.
    return height > width ? ResolvedSplitMode::TopBottom : ResolvedSplitMode::LeftRight;
}

void _validate_clip(const Rect &clip, double page_width, double page_height)
{
    // A clip may lie up to 0.01 point outside the page, so a rectangle computed in floating point
    // (x1 = 600.004 on a 600-wide page) still passes; an empty or inverted clip never does.
    constexpr double tol = 0.01;
    const bool finite = std::isfinite(clip.x0) && std::isfinite(clip.y0) && std::isfinite(clip.x1) &&
                        std::isfinite(clip.y1) && std::isfinite(page_width) && std::isfinite(page_height);
    if (!finite || clip.x0 < -tol || clip.y0 < -tol || clip.x1 > page_width + tol || clip.y1 > page_height + tol ||
        !(clip.x1 > clip.x0) || !(clip.y1 > clip.y0))
        fail("A calculated crop rectangle leaves the normalized page.");
}

ScanPage _normalize_page(const mu::Document &source, int page_index)
{
    const mu::PageGeometry g = mu::page_geometry(source, page_index);
    const int number = page_index + 1;
    const double r = rotation_mod_360(g.rotation);
    // Rotation is tested after reduction, so -90 is taken as 270; anything that is not a quarter
    // turn is refused, with the reduced value in the message.
    if (r != 0 && r != 90 && r != 180 && r != 270)
        throw PdfEngineError(
            QStringLiteral("Unsupported rotation metadata on source page %1: %2.").arg(number).arg(number_text(r)),
            ErrorCode::BadInput);
    const int turn = static_cast<int>(r);
    // MuPDF scales such a page, or shows a box under a point as a unit square.
    if (g.user_unit != 1)
        throw PdfEngineError(
            QStringLiteral("Unsupported /UserUnit on source page %1: %2.").arg(number).arg(number_text(g.user_unit)),
            ErrorCode::BadInput);
    if (g.media_box.width() < 1 || g.media_box.height() < 1)
        throw PdfEngineError(QStringLiteral("Media box of source page %1 is too small: %2 x %3 points.")
                                 .arg(number)
                                 .arg(number_text(g.media_box.width()), number_text(g.media_box.height())),
                             ErrorCode::BadInput);

    // The crop box in top-left coordinates of the media box, then turned with the page.
    const mu::PageBox &m = g.media_box, &c = g.crop_box;
    // PDF boxes count y upwards from the bottom; here y counts down from the media box's top.
    // Media {0, 0, 600, 800} with crop {50, 0, 550, 700} gives {50, 100, 550, 800}.
    const Rect crop{c.x0 - m.x0, m.y1 - c.y1, c.x1 - m.x0, m.y1 - c.y0};
    const bool sideways = turn == 90 || turn == 270;
    const double turned_w = sideways ? m.height() : m.width();
    const double turned_h = sideways ? m.width() : m.height();
    const Rect visible = turn_clockwise(crop, m.width(), m.height(), turn);
    // A crop box that reaches outside the media box is refused here.
    _validate_clip(visible, turned_w, turned_h);

    // The upright page shows the visible clip at its own size; MuPDF must
    // display the source at that size, or the clips would land elsewhere.
    const ScanPage page{page_index, visible.width(), visible.height(), 0};
    if (std::fabs(page.width - g.displayed.width()) > 0.05 || std::fabs(page.height - g.displayed.height()) > 0.05)
        fail("Displayed page dimensions changed during normalization.");
    return page;
}

ContentPage _create_page_from_clip(const ScanPage &source_page, const Rect &clip, int rotation, int region_number,
                                   std::vector<ContentPage> &destination)
{
    if (source_page.rotation != 0)
        fail("A page must be normalized before it can be cropped.");
    _validate_clip(clip, source_page.width, source_page.height);
    // Any multiple of 90 is taken, negatives too: -90 becomes 270, and 450 becomes 90.
    const int angle = ((rotation % 360) + 360) % 360;
    if (angle % 90 != 0)
        fail("Unsupported final page rotation.");
    const bool sideways = angle == 90 || angle == 270;
    ContentPage piece;
    // The piece's index is its position in destination, which is the index the reading order
    // refers to.
    piece.page_index = static_cast<int>(destination.size());
    piece.source_scan_index = source_page.scan_index;
    piece.region_number = region_number;
    // A quarter turn swaps the output size: a 300 x 400 clip at 90 degrees makes a 400 x 300 page.
    piece.width = sideways ? clip.height() : clip.width();
    piece.height = sideways ? clip.width() : clip.height();
    piece.clip = clip;
    piece.rotation = angle;
    destination.push_back(piece);
    return piece;
}

}  // namespace detail

}  // namespace booklet
