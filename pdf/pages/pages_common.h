#pragma once
// What the page manager's engine functions share: their failure and the
// opening of a source file.

#include "base/engine_error.h"
#include "mupdf/mupdf_core.h"

#include <QString>

#include <string>

namespace pages {

// Throws EngineError(code, what, path, why).
[[noreturn]] void fail(ErrorCode code, const QString &what, const QString &path = {}, const QString &why = {});

// The path as the file system spells it.
std::string native_path(const QString &path);

// Opens a document MuPDF reads; a file it cannot open or one locked by a
// password fails with an EngineError naming the file.
mu::Document open_source(const QString &path);
// open_source of a file that must be a PDF: any other document (a picture)
// fails naming the file.
mu::Document open_pdf(const QString &path);

// The pages of doc that cannot be used as they stand (mu::Document::page_fault)
// told for a message: "trang 2 bị hỏng ({fault})", or "các trang 2, 5 bị hỏng
// (trang 2: {fault})"; empty when every page reads whole.
QString damaged_pages_text(const mu::Document &doc);

}  // namespace pages
