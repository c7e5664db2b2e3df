#pragma once
// Pictures of the page manager: pages drawn by the engine as Qt images and
// the mirror-then-turn that every view of an item applies; image files are
// read by read_image_picture.

#include "mupdf/mupdf_core.h"
#include "widgets/page_picture.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Takes over the engine's picture without copying it.
QImage image_from_bgrx(mu::Bgrx &&picture);

// An opaque RGB32 copy (transparent parts laid over white); the image itself when it is one already.
QImage opaque_rgb32(const QImage &image);
// The engine's look at an RGB32 image (which must outlive it).
mu::BgrxView bgrx_view(const QImage &rgb32);

// A page of a document drawn at dpi. Throws EngineError.
QImage render_page_picture(const QString &path, int page_index, double dpi);

// Size in points of one pixel of an image file's picture (picture_width pixels
// wide) on the page the PDF library makes of it, at the file's own
// resolution; 1 when the library cannot read the file.
double image_points_per_pixel(const QString &path, int picture_width);

// The picture mirrored (left-right for flip_h, top-bottom for flip_v), then turned
// clockwise by rotation degrees; the picture itself when nothing is set.
QPixmap mirrored_and_turned(const QPixmap &picture, bool flip_h, bool flip_v, int rotation);

// Scaled to fit box keeping its aspect ratio, smooth.
QPixmap fit_picture(const QPixmap &picture, const QSize &box);
