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

}  // namespace mu
