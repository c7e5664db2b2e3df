#pragma once
// Arithmetic of the crop frame: the frame is held in fractions of the picture's
// width and height; these map it to the canvas and change it for drags and ratios.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace crop {

// Smallest side of the frame, as a fraction of the picture, while dragging a corner.
constexpr double MIN_SIDE = 0.05;

struct DisplayRects {
    QRectF picture;  // the picture scaled to fit the canvas and centred
    QRectF frame;    // the frame over it
};
// Both rectangles are empty when the picture has no pixels.
DisplayRects display_rects(const QSizeF &canvas, const QSize &picture, const QRectF &crop_norm);

// What a drag does: pull one corner of the frame, move the whole frame, or nothing.
enum class DragMode { None, TopLeft, TopRight, BottomLeft, BottomRight, Move };

// Drag mode at a canvas point: a corner within 16 px of it (tested in the
// order top-left, top-right, bottom-left, bottom-right), Move inside the
// frame, else None.
DragMode hit_mode(const QRectF &displayed_frame, const QPointF &pos);

// The ratio of width to height expressed in fractions: ratio × height / width.
double ratio_factor(double ratio, const QSize &picture);

// The frame shifted and pushed back inside the picture with its size unchanged.
QRectF move_frame(const QRectF &frame, double dx_n, double dy_n);
// The frame after dragging the corner `mode` by (dx_n, dy_n); a ratio above 0 then
// fixes the height from the width (or the width from the height when it would not fit).
// Any other mode leaves the frame as it is.
QRectF drag_corner(const QRectF &frame, DragMode mode, double dx_n, double dy_n, double ratio,
                   const QSize &picture);
// The frame for a newly locked ratio, around the old frame's centre.
QRectF frame_for_ratio(const QRectF &frame, double ratio, const QSize &picture);

// Pixels of the picture under the frame: always inside it and at least 1 × 1
// (empty for a picture without pixels).
QRect pixel_rect(const QRectF &crop_norm, const QSize &picture);

}  // namespace crop
