/*
 * Produces owner-password-protected PDFs through MuPDF and describes how a PDF file is protected.
 * Every writer goes through written, which saves a MuPDF document into a memory buffer with given
 * write options. protect_with_owner_password reopens bytes and encrypts them again;
 * protected_with_clear_part then edits the encryption dictionary of such a file and saves it
 * keeping that encryption. write_owner_protected_sources writes one file per cipher and records
 * protection_of for each.
 */
#include "support/protection_fixtures.h"

#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_internal.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace testutil {

namespace {

// doc written with opts.
std::string written(const mu::Document &doc, const pdf_write_options &opts)
{
    pdf_document *d = doc.pdf();
    fz_buffer *buf = nullptr;
    // The buffer is made inside a guard and wrapped at once in mu::Buffer, whose str() yields the
    // written bytes at the end.
    mu::guard(doc.ctx(), [&](fz_context *c) { buf = fz_new_buffer(c, 4096); });
    const mu::Buffer bytes(doc.ctx(), buf);
    // A copy, since pdf_write_document takes a non-const pointer to the options.
    pdf_write_options how = opts;
    mu::guard(doc.ctx(), [&](fz_context *c) {
        fz_output *out = fz_new_output_with_buffer(c, buf);
        // Closing the output after the write pushes its buffered bytes into the buffer. fz_always
        // drops it on both paths, and fz_catch rethrows so the guard sees the error.
        fz_try(c)
        {
            pdf_write_document(c, d, out, &how);
            fz_close_output(c, out);
        }
        fz_always(c) fz_drop_output(c, out);
        fz_catch(c) fz_rethrow(c);
    });
    return bytes.str();
}

}  // namespace

std::string protect_with_owner_password(const std::string &pdf, OwnerCipher cipher)
{
    pdf_write_options opts = pdf_default_write_options;
    // Any cipher value other than Aes128 gives AES 256-bit.
    opts.do_encrypt = cipher == OwnerCipher::Aes128 ? PDF_ENCRYPT_AES_128 : PDF_ENCRYPT_AES_256;
    opts.permissions = PDF_PERM_PRINT;
    // snprintf bounds the copy to the fixed-size password field and always terminates it.
    std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s", kOwnerPassword);
    return written(mu::Document::open_bytes(pdf), opts);
}

std::string protected_with_clear_part(ClearPart part, const std::string &padding)
{
    PdfBuilder pdf;
    pdf.add_page(595, 842, pdf_text_content("PAGE 1", 50, 400, 36) + "\n%" + padding + "\n",
                 pdf_helvetica_resources());
    pdf.add_page(595, 842, pdf_text_content("PAGE 2", 50, 400, 36), pdf_helvetica_resources());
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">HO SO</x:xmpmeta>";
    // The metadata stream is referenced from the catalogue through build's first argument, so an
    // XMP part exists that can be left in the clear.
    const int metadata = pdf.add_stream("/Type /Metadata /Subtype /XML", xmp);
    const mu::Document locked = mu::Document::open_bytes(protect_with_owner_password(
        pdf.build("/Metadata " + std::to_string(metadata) + " 0 R"),
        part == ClearPart::Strings ? OwnerCipher::Aes128 : OwnerCipher::Aes256));
    // The entry changed as the file says it, written as MuPDF keeps it; how the
    // parts are in fact encrypted does not matter to what a save must refuse.
    // (The key of AES 256-bit does not rest on /EncryptMetadata: the file
    // still opens without a password.)
    mu::guard(locked.ctx(), [&](fz_context *c) {
        pdf_obj *encrypt = pdf_dict_get(c, pdf_trailer(c, locked.pdf()), PDF_NAME(Encrypt));
        if (part == ClearPart::Strings)
            pdf_dict_put(c, encrypt, PDF_NAME(StrF), PDF_NAME(Identity));
        else
            pdf_dict_put_bool(c, encrypt, PDF_NAME(EncryptMetadata), 0);
    });
    pdf_write_options keep = pdf_default_write_options;
    // PDF_ENCRYPT_KEEP saves with the document's existing encryption, so the edited dictionary is
    // written as it now stands rather than replaced.
    keep.do_encrypt = PDF_ENCRYPT_KEEP;
    return written(locked, keep);
}

std::vector<ProtectedSource> write_owner_protected_sources(const QString &folder)
{
    const std::string two_pages = make_text_pdf({"PAGE 1", "PAGE 2"});
    // The RC4 40-bit file comes from make_owner_protected_pdf; both AES files re-encrypt one plain
    // two-page PDF.
    const std::pair<const char *, std::string> sources[] = {
        {"rc4-40", make_owner_protected_pdf({"PAGE 1", "PAGE 2"})},
        {"aes-128", protect_with_owner_password(two_pages, OwnerCipher::Aes128)},
        {"aes-256", protect_with_owner_password(two_pages, OwnerCipher::Aes256)}};
    std::vector<ProtectedSource> written;
    for (const auto &[name, pdf] : sources) {
        const QString path = folder + "/" + name + ".pdf";
        write_file(path, pdf);
        // protection_of reads the file back from disk, so each entry describes what was actually
        // written.
        written.push_back({name, path, protection_of(path)});
    }
    return written;
}

std::string protection_of(const QString &path)
{
    mu::Document doc = mu::Document::open(path.toStdString());
    pdf_document *d = doc.pdf();
    // crypt is null for an unencrypted file, which gives the empty text.
    if (!d->crypt)
        return "";
    int permissions = 0;
    int owner_length = 0;
    unsigned char owner[48] = {};
    int opened_as = 0;
    mu::guard(doc.ctx(), [&](fz_context *c) {
        permissions = pdf_crypt_permissions(c, d->crypt);
        // Revisions 5 and above (AES 256-bit) store a 48-byte owner entry, older ones 32 bytes;
        // owner is sized for the larger.
        owner_length = pdf_crypt_revision(c, d->crypt) >= 5 ? 48 : 32;
        std::memcpy(owner, pdf_crypt_owner_password(c, d->crypt), static_cast<size_t>(owner_length));
        // pdf_authenticate_password returns a bit mask; bit 4, tested below, means the password
        // was accepted as the owner's.
        opened_as = pdf_authenticate_password(c, d, kOwnerPassword);
    });
    // Each owner byte becomes two hex digits, so a 32-byte entry adds 64 digits after ", O " and a
    // 48-byte one 96.
    std::string text = mu::metadata(doc, "encryption") + ", P " + std::to_string(permissions) + ", O ";
    for (int i = 0; i < owner_length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", owner[i]);
        text += hex;
    }
    return text + ((opened_as & 4) ? ", opened by the owner password" : ", not opened by the owner password");
}

}  // namespace testutil
