#pragma once
// Pictures of every page of a document, drawn ahead on the thread pool and
// handed over in page order on the calling thread.

#include "mupdf/mupdf_core.h"
#include "pdf/pages/pages_common.h"

#include <QString>

#include <functional>

namespace pages {

// Called with each page's picture in page order; returns false to stop.
using PageSink = std::function<bool(int page, int page_count, mu::Bgrx &&picture)>;

// Renders every page of the document at path at dpi. The calling thread only
// waits between pages, so it may process its events inside sink. Returns the
// page count. Throws EngineError when the document cannot be opened, or when a
// page fails (after every page before it was handed over).
int render_document_pages(const QString &path, double dpi, const PageSink &sink);

}  // namespace pages
