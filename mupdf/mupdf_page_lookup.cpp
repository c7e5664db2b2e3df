// MuPDF's pdf_lookup_page_obj, written here in place of the library's own by
// link interposition (as mupdf_store.cpp). With the page map loaded (while a
// PageIndex lives) the library's hands out a reference of its own to the page
// object at every lookup, which no caller drops, as the page tree walk gives
// none: each page found by number kept its dictionary alive past its document
// (about 40 bytes a page, every time the page sizes were read). This one gives
// the object the document holds, as the walk does.

#include "mupdf/mupdf_internal.h"

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_page_lookup.cpp replaces MuPDF 1.21's pdf_lookup_page_obj; check it against this MuPDF's "
              "pdf-page.c");

extern "C" {

// The library's walk of the page tree (pdf-page.c), which its headers leave out.
pdf_obj *pdf_lookup_page_loc(fz_context *ctx, pdf_document *doc, int needle, pdf_obj **parentp, int *indexp);

MU_REPLACES_LIBRARY pdf_obj *pdf_lookup_page_obj(fz_context *ctx, pdf_document *doc, int needle)
{
    if (doc->fwd_page_map) {
        if (needle < 0 || needle >= doc->map_page_count)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot find page %d in page tree", needle + 1);
        if (doc->fwd_page_map[needle] != 0) {
            pdf_obj *page = pdf_load_object(ctx, doc, doc->fwd_page_map[needle]);
            pdf_drop_obj(ctx, page);   // the document's cross-reference table holds it
            return page;
        }
    }
    return pdf_lookup_page_loc(ctx, doc, needle, nullptr, nullptr);
}

}  // extern "C"

namespace mu::detail {

void use_page_lookup() {}

}  // namespace mu::detail
