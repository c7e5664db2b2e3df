// Raw stream bytes read straight from the file where the library's read would
// give the same bytes.

#include "mupdf/mupdf_internal.h"

#include <cstring>

namespace mu {

namespace {

// Whether the bytes after a stream's data are what MuPDF's end-marker filter
// takes for its clean end: "endstream", after one CR, LF or CR LF at most.
bool clean_stream_end(const unsigned char *after, std::size_t available)
{
    static constexpr char kEnd[] = "endstream";
    for (const char *lead : {"", "\n", "\r", "\r\n"}) {
        const std::size_t skip = std::strlen(lead);
        if (available >= skip + 9 && std::memcmp(after, lead, skip) == 0 && std::memcmp(after + skip, kEnd, 9) == 0)
            return true;
    }
    return false;
}

// The raw bytes of stream num as pdf_load_raw_stream_number gives them, read
// straight from the file; null where only the library's read gives them (an
// encrypted file, a stream held in memory, a Length that does not end at the
// end marker, a file cut short). The library reads them through its
// end-marker filter, 4 KB at a time, copying each block once more.
fz_buffer *raw_stream_from_file(fz_context *ctx, pdf_document *doc, int num)
{
    if (doc->crypt || num <= 0 || num >= pdf_xref_len(ctx, doc))
        return nullptr;
    pdf_xref_entry *x = pdf_cache_object(ctx, doc, num);
    if (!x || x->stm_buf || x->stm_ofs <= 0)
        return nullptr;
    const int length = pdf_dict_get_int(ctx, x->obj, PDF_NAME(Length));
    // No room in the file for the data and its end marker: nothing is asked of memory for it here.
    if (length < 0 || x->stm_ofs + length + 9 > doc->file_size)
        return nullptr;
    constexpr std::size_t kEndCheck = 11;   // CR LF "endstream"
    fz_buffer *buf = fz_new_buffer(ctx, static_cast<std::size_t>(length) + kEndCheck);
    fz_try(ctx)
    {
        fz_seek(ctx, doc->file, x->stm_ofs, SEEK_SET);
        buf->len = fz_read(ctx, doc->file, buf->data, static_cast<std::size_t>(length) + kEndCheck);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buf);
        fz_rethrow(ctx);
    }
    const auto wanted = static_cast<std::size_t>(length);
    if (buf->len < wanted || !clean_stream_end(buf->data + wanted, buf->len - wanted)) {
        fz_drop_buffer(ctx, buf);
        return nullptr;
    }
    buf->len = wanted;
    return buf;
}

}  // namespace

fz_buffer *load_raw_stream(fz_context *ctx, pdf_document *doc, int num)
{
    if (fz_buffer *direct = raw_stream_from_file(ctx, doc, num))
        return direct;
    return pdf_load_raw_stream_number(ctx, doc, num);
}

}  // namespace mu
