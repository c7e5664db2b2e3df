#pragma once
// The picture of a PDF's first page that the rename tab shows beside its table.

#include "mupdf/mupdf_core.h"

#include <QString>

namespace pages {

inline constexpr double kFirstPageDpi = 150.0;
// Longest side of the picture in pixels: a page whose size at the dpi would pass
// it is drawn smaller, so an enormous media box cannot exhaust memory.
inline constexpr int kFirstPageMaxSide = 3000;

// Page 1 of the PDF at path, drawn over white at dpi (held to max_side on its
// longest side). An empty picture (width 0) when the document has no page.
// Throws EngineError when the file cannot be opened or drawn.
mu::Bgrx render_first_page(const QString &path, double dpi = kFirstPageDpi, int max_side = kFirstPageMaxSide);

// The dpi that draws a page of these displayed bounds (points) at dpi, at most
// max_side pixels on its longest side.
double bounded_dpi(const mu::PageBox &bounds, double dpi, int max_side);

}  // namespace pages
