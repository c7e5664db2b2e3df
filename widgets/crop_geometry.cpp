/*
 * Pure functions over a crop frame held as a rectangle in fractions (0 to 1) of the picture's
 * width and height. The frame is mapped to the canvas to draw it and to find what a press at a
 * point drags. Pointer movement, given as deltas in the same fractions, moves the frame or pulls a
 * corner, or a newly locked ratio resets it. At the end the frame is turned into whole pixels of
 * the picture. No function keeps state between calls.
 */
#include "widgets/crop_geometry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace crop {

namespace {

// Half the side of the square zone around each corner, in canvas pixels.
constexpr double HIT_HALF = 16.0;

bool has_pixels(const QSize &picture) { return picture.width() > 0 && picture.height() > 0; }

}  // namespace

DisplayRects display_rects(const QSizeF &canvas, const QSize &picture, const QRectF &crop_norm)
{
    if (!has_pixels(picture))
        return {};
    // The smaller scale fits the whole picture: canvas 400×300 and picture 800×400 give min(0.5,
    // 0.75) = 0.5, so the picture shows as 400×200 at dx 0, dy 50.
    const double scale = std::min(canvas.width() / picture.width(), canvas.height() / picture.height());
    const double dw = picture.width() * scale;
    const double dh = picture.height() * scale;
    const double dx = (canvas.width() - dw) / 2;
    const double dy = (canvas.height() - dh) / 2;
    return {QRectF(dx, dy, dw, dh), QRectF(dx + crop_norm.x() * dw, dy + crop_norm.y() * dh,
                                           crop_norm.width() * dw, crop_norm.height() * dh)};
}

DragMode hit_mode(const QRectF &displayed_frame, const QPointF &pos)
{
    // Corners are tested in this order, so where the zones of a small frame overlap the earlier
    // corner wins.
    const std::array<std::pair<QPointF, DragMode>, 4> corners{{
        {displayed_frame.topLeft(), DragMode::TopLeft},
        {displayed_frame.topRight(), DragMode::TopRight},
        {displayed_frame.bottomLeft(), DragMode::BottomLeft},
        {displayed_frame.bottomRight(), DragMode::BottomRight},
    }};
    for (const auto &[corner, mode] : corners) {
        const QRectF zone(corner.x() - HIT_HALF, corner.y() - HIT_HALF, 2 * HIT_HALF, 2 * HIT_HALF);
        if (zone.contains(pos))
            return mode;
    }
    return displayed_frame.contains(pos) ? DragMode::Move : DragMode::None;
}

// Example: a 16:9 ratio on a 1600×900 picture gives 16/9 × 900 / 1600 = 1, a square in fractions.
double ratio_factor(double ratio, const QSize &picture)
{
    // A picture of zero width returns the ratio as it is rather than dividing by zero.
    if (picture.width() == 0)
        return ratio;
    return ratio * picture.height() / picture.width();
}

QRectF move_frame(const QRectF &frame, double dx_n, double dy_n)
{
    // Each edge is only moved back, never resized, so the frame keeps its size.
    QRectF r = frame.translated(dx_n, dy_n);
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.right() > 1)
        r.moveRight(1);
    if (r.bottom() > 1)
        r.moveBottom(1);
    return r;
}

QRectF drag_corner(const QRectF &frame, DragMode mode, double dx_n, double dy_n, double ratio,
                   const QSize &picture)
{
    const bool top = mode == DragMode::TopLeft || mode == DragMode::TopRight;
    const bool bottom = mode == DragMode::BottomLeft || mode == DragMode::BottomRight;
    const bool left = mode == DragMode::TopLeft || mode == DragMode::BottomLeft;
    const bool right = mode == DragMode::TopRight || mode == DragMode::BottomRight;
    if (!top && !bottom)
        return frame;
    QRectF r = frame;
    // Each dragged edge stays inside the picture and at least MIN_SIDE from the opposite edge.
    if (top)
        r.setTop(std::max(0.0, std::min(r.bottom() - MIN_SIDE, r.top() + dy_n)));
    if (bottom)
        r.setBottom(std::min(1.0, std::max(r.top() + MIN_SIDE, r.bottom() + dy_n)));
    if (left)
        r.setLeft(std::max(0.0, std::min(r.right() - MIN_SIDE, r.left() + dx_n)));
    if (right)
        r.setRight(std::min(1.0, std::max(r.left() + MIN_SIDE, r.right() + dx_n)));
    // setHeight keeps the top edge, so the bottom edge moves even for a top corner. When that
    // height would pass the picture's bottom, the width is fitted to the current height instead.
    if (ratio > 0) {
        const double k = ratio_factor(ratio, picture);
        const double h = r.width() / k;
        if (r.top() + h <= 1)
            r.setHeight(h);
        else
            r.setWidth(r.height() * k);
    }
    return r;
}

QRectF frame_for_ratio(const QRectF &frame, double ratio, const QSize &picture)
{
    if (ratio <= 0 || !has_pixels(picture))
        return frame;
    const QPointF centre = frame.center();
    const double k = ratio_factor(ratio, picture);
    // Starts from 80% of the width. Example k = 2 gives 0.8 × 0.4, while k = 0.5 gives h = 1.6,
    // which is over 0.8, so the frame becomes 0.4 × 0.8.
    double w = 0.8;
    double h = w / k;
    if (h > 0.8) {
        h = 0.8;
        w = h * k;
    }
    w = std::clamp(w, 0.1, 0.95);
    h = std::clamp(h, 0.1, 0.95);
    return {std::max(0.0, centre.x() - w / 2), std::max(0.0, centre.y() - h / 2), w, h};
}

QRect pixel_rect(const QRectF &crop_norm, const QSize &picture)
{
    if (!has_pixels(picture))
        return {};
    const int pw = picture.width();
    const int ph = picture.height();
    // Truncation rounds down, and the clamps keep the origin inside the picture and the size
    // between one pixel and the far edge. Example: 100 px wide, x 0.995 gives 99 and a width of at
    // most 1.
    const int x = std::clamp(static_cast<int>(crop_norm.x() * pw), 0, pw - 1);
    const int y = std::clamp(static_cast<int>(crop_norm.y() * ph), 0, ph - 1);
    const int w = std::clamp(static_cast<int>(crop_norm.width() * pw), 1, pw - x);
    const int h = std::clamp(static_cast<int>(crop_norm.height() * ph), 1, ph - y);
    return {x, y, w, h};
}

}  // namespace crop
