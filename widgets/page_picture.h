#pragma once
// Pages rendered by MuPDF and image files read by the image codec, as Qt pictures.

#include "mupdf/mupdf_core.h"

#include <QImage>
#include <QString>

// A page as displayed, rendered at dpi into an RGB32 picture. Throws mu::MuError.
QImage render_page_image(const mu::Document &doc, int page, double dpi);

// A rendered pixmap copied into an RGB32 picture.
QImage to_rgb32_image(const mu::Pixmap &pix);

// An image file read by the image codec at full size, turned upright by its
// EXIF orientation, transparent parts laid over white; null when it cannot be
// read. Only a regular file is read: a FIFO or a device is never opened (it
// would block or never end).
QImage read_image_picture(const QString &path);
