// MuPDF's store keys for PDF objects, written here in place of the library's
// own. This relies on MuPDF 1.21 (1.21.1 on Debian 12), and the build stops
// on any other series (here and in cmake/MuPDF.cmake): the five functions at
// the end replace MuPDF's internals of the same names by link interposition
// (the programs define them, so the shared MuPDF library's own calls land
// here), and they lean on 1.21's fz_store_type and its pdf_get_bound_document
// and pdf_is_local_object. Before allowing another series, compare its
// source/pdf/pdf-store.c with this file.
//
// MuPDF 1.21 compares a key that is a direct object (a font dictionary written
// inline in a page's resources, say) by its contents only, so two documents
// open at once with equal inline dictionaries share one cached font, cmap or
// colour space, each with the other's streams: wrong text, and a crash when
// the other document is dropped while its font is drawn. All threads' contexts
// share one store, which makes this common; here a key matches only keys of
// its own document.

#include "mupdf/mupdf_internal.h"

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_store.cpp replaces MuPDF 1.21's store keys; check it against this MuPDF's pdf-store.c");

namespace {

int make_hash_key(fz_context *ctx, fz_store_hash *hash, void *key_)
{
    pdf_obj *key = static_cast<pdf_obj *>(key_);
    if (!pdf_is_indirect(ctx, key))
        return 0;
    hash->u.pi.i = pdf_to_num(ctx, key);
    hash->u.pi.ptr = pdf_get_indirect_document(ctx, key);
    return 1;
}

void *keep_key(fz_context *ctx, void *key) { return pdf_keep_obj(ctx, static_cast<pdf_obj *>(key)); }

void drop_key(fz_context *ctx, void *key) { pdf_drop_obj(ctx, static_cast<pdf_obj *>(key)); }

int cmp_key(fz_context *ctx, void *a, void *b)
{
    pdf_obj *ka = static_cast<pdf_obj *>(a);
    pdf_obj *kb = static_cast<pdf_obj *>(b);
    if (pdf_get_bound_document(ctx, ka) != pdf_get_bound_document(ctx, kb))
        return 1;
    return pdf_objcmp(ctx, ka, kb);
}

void format_key(fz_context *ctx, char *buf, size_t size, void *key_)
{
    pdf_obj *key = static_cast<pdf_obj *>(key_);
    if (pdf_is_indirect(ctx, key))
        fz_snprintf(buf, size, "(%d 0 R) ", pdf_to_num(ctx, key));
    else
        fz_strlcpy(buf, "(direct object) ", size);
}

const fz_store_type pdf_obj_store_type = {"pdf_obj", make_hash_key, keep_key, drop_key, cmp_key, format_key, nullptr};

int key_of_document(fz_context *ctx, void *doc, void *key)
{
    return pdf_get_bound_document(ctx, static_cast<pdf_obj *>(key)) == doc;
}

int local_key_of_document(fz_context *ctx, void *doc, void *key)
{
    pdf_document *d = static_cast<pdf_document *>(doc);
    pdf_obj *obj = static_cast<pdf_obj *>(key);
    return pdf_get_bound_document(ctx, obj) == d && pdf_is_local_object(ctx, d, obj);
}

}  // namespace

extern "C" {

MU_REPLACES_LIBRARY void pdf_store_item(fz_context *ctx, pdf_obj *key, void *val, size_t itemsize)
{
    // An equal item already there (only a document used on two threads at
    // once could store one twice) is kept and the new one is not stored.
    void *existing = fz_store_item(ctx, key, val, itemsize, &pdf_obj_store_type);
    if (existing)
        fz_drop_storable(ctx, static_cast<fz_storable *>(existing));
}

MU_REPLACES_LIBRARY void *pdf_find_item(fz_context *ctx, fz_store_drop_fn *drop, pdf_obj *key)
{
    return fz_find_item(ctx, drop, key, &pdf_obj_store_type);
}

MU_REPLACES_LIBRARY void pdf_remove_item(fz_context *ctx, fz_store_drop_fn *drop, pdf_obj *key)
{
    fz_remove_item(ctx, drop, key, &pdf_obj_store_type);
}

MU_REPLACES_LIBRARY void pdf_empty_store(fz_context *ctx, pdf_document *doc)
{
    fz_filter_store(ctx, key_of_document, doc, &pdf_obj_store_type);
}

MU_REPLACES_LIBRARY void pdf_purge_locals_from_store(fz_context *ctx, pdf_document *doc)
{
    fz_filter_store(ctx, local_key_of_document, doc, &pdf_obj_store_type);
}

}  // extern "C"

namespace mu::detail {

void use_document_store_keys() {}

}  // namespace mu::detail
