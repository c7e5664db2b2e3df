#pragma once
// Pages rendered by MuPDF as Qt pictures.

#include "pdf/mupdf_core.h"

#include <QImage>

// A page as displayed, rendered at dpi into an RGB32 picture. Throws mu::MuError.
QImage render_page_image(const mu::Document &doc, int page, double dpi);

// A rendered pixmap copied into an RGB32 picture.
QImage to_rgb32_image(const mu::Pixmap &pix);
