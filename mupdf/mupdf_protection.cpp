// A new document given the protection of the file it is built from: the same
// encryption dictionary, identifier and key, so that it opens as that file
// does, with the same permissions and the same owner password (which is not
// known here: the key of a file that opens without a password is). And what
// of a protection MuPDF cannot write as it is.

#include "mupdf/mupdf_save.h"

#include "mupdf/mupdf_internal.h"

#include <cstring>

namespace mu {

namespace {

// The method of the crypt filter an encryption dictionary names under key
// (/StmF or /StrF): "None" for Identity.
const char *filter_method(fz_context *ctx, pdf_obj *encrypt, pdf_obj *key)
{
    pdf_obj *name = pdf_dict_get(ctx, encrypt, key);
    if (!pdf_is_name(ctx, name) || pdf_name_eq(ctx, name, PDF_NAME(Identity)))
        return "None";
    pdf_obj *filter = pdf_dict_get(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(CF)), name);
    pdf_obj *method = pdf_dict_get(ctx, filter, PDF_NAME(CFM));
    return pdf_is_name(ctx, method) ? pdf_to_name(ctx, method) : "None";
}

// MuPDF encrypts streams with the method of strings, and neither reads nor
// writes a metadata stream left in the clear.
const char *not_written_as_it_is(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *trailer = pdf_trailer(ctx, doc);
    pdf_obj *encrypt = pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt));
    if (pdf_dict_get_int(ctx, encrypt, PDF_NAME(V)) >= 4 &&
        std::strcmp(filter_method(ctx, encrypt, PDF_NAME(StmF)), filter_method(ctx, encrypt, PDF_NAME(StrF))) != 0)
        return "luồng và chuỗi được mã hoá khác nhau";
    if (!pdf_crypt_encrypt_metadata(ctx, doc->crypt) &&
        pdf_is_stream(ctx, pdf_dict_getp(ctx, trailer, "Root/Metadata")))
        return "siêu dữ liệu XMP để ngoài mã hoá";
    return "";
}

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

QString unkept_protection(const Document &doc)
{
    pdf_document *pdoc = doc.pdf();
    if (!pdoc->crypt)
        return {};
    const char *why = "";
    guard(doc.ctx(), [&](fz_context *c) { why = not_written_as_it_is(c, pdoc); });
    return QString::fromUtf8(why);
}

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
