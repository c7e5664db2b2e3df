// A new document given the protection of the file it is built from: the same
// encryption dictionary, identifier and key, so that it opens as that file
// does, with the same permissions and the same owner password (which is not
// known here: the key of a file that opens without a password is).

#include "mupdf/mupdf_save.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

void give_protection(fz_context *ctx, pdf_document *dst, pdf_document *src)
{
    pdf_obj *source_trailer = pdf_trailer(ctx, src);
    pdf_obj *encrypt = pdf_graft_object(ctx, dst, pdf_dict_get(ctx, source_trailer, PDF_NAME(Encrypt)));
    pdf_obj *id = nullptr;
    fz_var(id);
    fz_try(ctx)
    {
        pdf_obj *trailer = pdf_trailer(ctx, dst);
        pdf_dict_put(ctx, trailer, PDF_NAME(Encrypt), encrypt);
        if (pdf_obj *source_id = pdf_dict_get(ctx, source_trailer, PDF_NAME(ID))) {
            id = pdf_graft_object(ctx, dst, source_id);
            pdf_dict_put(ctx, trailer, PDF_NAME(ID), id);
        } else {
            pdf_dict_del(ctx, trailer, PDF_NAME(ID));
        }
        dst->crypt = pdf_new_crypt(ctx, pdf_resolve_indirect(ctx, encrypt), id);
        if (!pdf_authenticate_password(ctx, dst, ""))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the protection of the source cannot be opened without a password");
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, id);
        pdf_drop_obj(ctx, encrypt);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void take_protection(Document &out, const Document &source)
{
    pdf_document *dst = out.pdf();
    pdf_document *src = source.pdf();
    if (!src->crypt || dst == src)
        return;
    if (dst->crypt)
        throw MuError(FZ_ERROR_GENERIC, "the document is protected already");
    guard(out.ctx(), [&](fz_context *c) { give_protection(c, dst, src); });
}

}  // namespace mu
