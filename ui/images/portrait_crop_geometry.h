#pragma once
// Arithmetic of the 3x4 portrait box: the box is held in whole pixels of the
// working image and keeps width:height = 3:4 (up to truncation) inside it.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <opencv2/core.hpp>

namespace portrait_crop {

// Narrowest box the resize handle leaves, in image pixels.
inline constexpr int MIN_HANDLE_WIDTH = 100;
// Half the side of the resize handle's zone around the box's bottom-right corner.
inline constexpr double HANDLE_HALF = 10.0;

// The picture scaled by min(W / pw, H / ph) (small pictures enlarged) and
// centred in the canvas; empty for a picture without pixels.
QRectF image_display_rect(const QSizeF &canvas, const QSize &picture);
// A box in image pixels as shown inside display (the picture's display rectangle).
QRectF image_to_canvas_rect(const QRectF &display, const QSize &picture, const cv::Rect &box);
// The 20 x 20 zone centred on the shown box's bottom-right corner.
QRectF handle_zone(const QRectF &shown_box);

// The box at press moved by the pointer's displacement (canvas pixels),
// converted per axis and truncated, kept inside the picture with its size.
cv::Rect moved_box(const cv::Rect &at_press, const QPointF &displacement, const QRectF &display,
                   const QSize &picture);
// The box at press resized by the pointer's horizontal displacement: at least
// MIN_HANDLE_WIDTH wide where the picture allows, 3:4, top-left corner fixed,
// never past the right or bottom edge.
cv::Rect resized_box(const cv::Rect &at_press, double dx, const QRectF &display, const QSize &picture);

// The box scaled by scale about its centre (1: unchanged), then nudged down by
// nudge of its height (negative: up), cut back to fit the image and kept inside it.
cv::Rect adjusted_box(const cv::Rect &box, double nudge, double scale, cv::Size image);

// The region an export cuts: the box's corner inside the image, each side at
// least 10 pixels, then clipped at the image's right and bottom edges.
cv::Rect export_region(const cv::Rect &box, cv::Size image);

}  // namespace portrait_crop
