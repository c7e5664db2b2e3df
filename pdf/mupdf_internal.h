#pragma once
// For pdf/mupdf_*.cpp only: the MuPDF headers and raw handles of the wrappers.

#include "pdf/mupdf_core.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mu {

inline fz_buffer *raw(const Buffer &b) { return static_cast<fz_buffer *>(b.handle()); }

pdf_write_options to_mupdf_options(const PdfWriteOptions &options);

// Puts pages under a new page tree and catalogue of dst; drops /Info and /ID.
void replace_page_tree(fz_context *ctx, pdf_document *dst, pdf_obj *const *pages, int count);

}  // namespace mu
