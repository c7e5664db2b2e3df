/*
 * Converts the 3:4 portrait box between working-image pixels and the canvas and works out the box
 * that each user action produces: a drag, a corner-handle resize, a nudge-and-scale step and an
 * export. The functions are free and keep no state. Each takes a box and returns a new one. Drags
 * and resizes start from the box as it was at the press. Sizes are truncated to whole pixels with
 * height derived from width through RATIO. Positions are then clamped so the whole box stays
 * inside the picture.
 */
#include "ui/images/portrait_crop_geometry.h"

#include "widgets/crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace portrait_crop {

namespace {

constexpr double RATIO = 0.75;   // width / height
constexpr int MIN_EXPORT_SIDE = 10;

// Truncates toward zero, so 1.9 gives 1 and -1.9 gives -1; drags left and up round the same way as
// drags right and down.
int trunc_int(double v) { return static_cast<int>(v); }

// v limited to [0, hi]; 0 when hi is negative.
int clamp_low(int v, int hi) { return std::max(0, std::min(v, hi)); }

// Canvas pixels to image pixels along one axis, truncated toward zero.
int to_image(double canvas_delta, int picture_side, double display_side)
{
    // A 30-pixel canvas move on a 1200-pixel side shown 600 wide gives 60 image pixels; a
    // zero-width display gives 0 rather than dividing by zero.
    return display_side > 0 ? trunc_int(canvas_delta * picture_side / display_side) : 0;
}

}  // namespace

QRectF image_display_rect(const QSizeF &canvas, const QSize &picture)
{
    return crop::display_rects(canvas, picture, {}).picture;
}

QRectF image_to_canvas_rect(const QRectF &display, const QSize &picture, const cv::Rect &box)
{
    if (picture.width() <= 0)
        return {};
    // One factor serves both axes because the display rectangle is the picture scaled uniformly.
    // For a 1200-wide picture shown 600 wide, s = 0.5, so a box at (100, 200, 300 x 400) lands at
    // (left + 50, top + 100, 150 x 200).
    const double s = display.width() / picture.width();
    return {display.left() + box.x * s, display.top() + box.y * s, box.width * s, box.height * s};
}

QRectF handle_zone(const QRectF &shown_box)
{
    const QPointF c = shown_box.bottomRight();
    return {c.x() - HANDLE_HALF, c.y() - HANDLE_HALF, 2 * HANDLE_HALF, 2 * HANDLE_HALF};
}

cv::Rect moved_box(const cv::Rect &at_press, const QPointF &displacement, const QRectF &display,
                   const QSize &picture)
{
    cv::Rect box = at_press;
    // The upper bound picture side minus box side keeps the far edge inside. A box wider than the
    // picture makes the bound negative, and clamp_low then pins x at 0.
    box.x = clamp_low(at_press.x + to_image(displacement.x(), picture.width(), display.width()),
                      picture.width() - box.width);
    box.y = clamp_low(at_press.y + to_image(displacement.y(), picture.height(), display.height()),
                      picture.height() - box.height);
    return box;
}

cv::Rect resized_box(const cv::Rect &at_press, double dx, const QRectF &display, const QSize &picture)
{
    const int room_right = std::max(0, picture.width() - at_press.x);
    const int wanted = at_press.width + to_image(dx, picture.width(), display.width());
    // std::min is outermost, so room to the right beats MIN_HANDLE_WIDTH. Example: x = 100, w =
    // 300, picture 1000 x 1200, dx 50 on a 500-wide display: +100, so wanted = 400, width 400,
    // height trunc(400 / 0.75) = 533.
    int width = std::min(std::max(MIN_HANDLE_WIDTH, wanted), room_right);
    int height = trunc_int(width / RATIO);
    // When the bottom edge limits the box, height is cut first and width follows it, which can
    // leave the box below MIN_HANDLE_WIDTH. With y = 800 in the example above, height becomes 400
    // and width 300.
    if (at_press.y + height > picture.height()) {
        height = std::max(0, picture.height() - at_press.y);
        width = trunc_int(height * RATIO);
    }
    return {at_press.x, at_press.y, width, height};
}

cv::Rect adjusted_box(const cv::Rect &box, double nudge, double scale, cv::Size image)
{
    int x = box.x, y = box.y, w = box.width, h = box.height;
    if (scale != 1.0) {
        const int w2 = trunc_int(w * scale);
        const int h2 = trunc_int(w2 / RATIO);
        // Half the growth comes off each side, floored. For example, 300 x 400 at scale 1.1 gives
        // 330 x 440, so x moves by 15 and y by 20. Shrinking floors away from zero: a change of
        // -31 moves x by +16.
        x -= static_cast<int>(std::floor((w2 - w) / 2.0));
        y -= static_cast<int>(std::floor((h2 - h) / 2.0));
        w = w2;
        h = h2;
    }
    // The nudge uses the height after scaling: with h = 440 and nudge -0.05, the box rises 22
    // pixels.
    if (nudge != 0.0)
        y += trunc_int(h * nudge);
    // Height is cut first, then width. A width cut recomputes a smaller height, so after both
    // steps the box fits both sides at 3:4.
    if (h > image.height) {
        h = image.height;
        w = trunc_int(h * RATIO);
    }
    if (w > image.width) {
        w = image.width;
        h = trunc_int(w / RATIO);
    }
    // Since w and h now fit the image, the upper bounds are never negative, and the box lands
    // wholly inside.
    return {clamp_low(x, image.width - w), clamp_low(y, image.height - h), w, h};
}

cv::Rect export_region(const cv::Rect &box, cv::Size image)
{
    // The corner is kept on a real pixel. Each side is raised to 10 even for an empty box, and the
    // final intersection can shrink it again near an edge. In a 100 x 100 image, a 3 x 3 box at
    // (95, 95) becomes 10 x 10, then 5 x 5.
    const int x = clamp_low(box.x, image.width - 1);
    const int y = clamp_low(box.y, image.height - 1);
    const int w = std::max(MIN_EXPORT_SIDE, std::min(box.width, image.width - x));
    const int h = std::max(MIN_EXPORT_SIDE, std::min(box.height, image.height - y));
    return cv::Rect(x, y, w, h) & cv::Rect(0, 0, image.width, image.height);
}

}  // namespace portrait_crop
