/*
 * Has MuPDF empty its store for a PDF document; any other document is skipped.
 */
#include "mupdf/mupdf_forget.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

void forget_stored(const Document &doc)
{
    pdf_document *pdf = doc.pdf();
    if (!pdf)
        return;
    guard(doc.ctx(), [&](fz_context *c) { pdf_empty_store(c, pdf); });
}

}  // namespace mu
