// MuPDF's pdf_load_raw_stream_number, written here in place of the library's
// own by link interposition (as mupdf_store.cpp), so that the library's saves
// and grafts read as our own copies do: the raw bytes straight from the file
// where the library's read would give the same bytes, else the library's way.

#include "mupdf/mupdf_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_raw_streams.cpp replaces MuPDF 1.21's pdf_load_raw_stream_number; check it against this "
              "MuPDF's pdf-stream.c");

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

// The raw bytes of stream num as the library's read gives them, read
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
    const std::size_t size = static_cast<std::size_t>(length) + kEndCheck;
    fz_buffer *buf = fz_new_buffer(ctx, size);
    fz_try(ctx)
    {
        // A stream of a megabyte or more (a scan's picture) of a file opened here
        // is read into the buffer itself, not copied once more from the stream's
        // block; a smaller one through the block, which then holds the objects
        // after it too.
        constexpr std::size_t kDirect = 1024 * 1024;
        const std::int64_t direct = size < kDirect ? -1 : read_file_at(ctx, doc->file, x->stm_ofs, buf->data, size);
        if (direct >= 0) {
            buf->len = static_cast<std::size_t>(direct);
        } else {
            fz_seek(ctx, doc->file, x->stm_ofs, SEEK_SET);
            buf->len = fz_read(ctx, doc->file, buf->data, size);
        }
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

// The library's own read: a stream held in memory as it is, else through the
// end-marker filter. Its Length is the first size asked of memory, as there,
// but never more than the file holds.
fz_buffer *library_raw_stream(fz_context *ctx, pdf_document *doc, int num)
{
    if (num > 0 && num < pdf_xref_len(ctx, doc)) {
        pdf_xref_entry *x = pdf_get_xref_entry(ctx, doc, num);
        if (x && x->stm_buf)
            return fz_keep_buffer(ctx, x->stm_buf);
    }
    pdf_obj *dict = pdf_load_object(ctx, doc, num);
    int length = 0;
    fz_var(length);
    fz_try(ctx) length = pdf_dict_get_int(ctx, dict, PDF_NAME(Length));
    fz_always(ctx) pdf_drop_obj(ctx, dict);
    fz_catch(ctx) fz_rethrow(ctx);
    fz_stream *stm = pdf_open_raw_stream_number(ctx, doc, num);
    fz_buffer *buf = nullptr;
    fz_var(buf);
    const std::int64_t hint = std::clamp<std::int64_t>(length, 0, std::max<std::int64_t>(doc->file_size, 0));
    fz_try(ctx) buf = fz_read_all(ctx, stm, static_cast<std::size_t>(hint));
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) fz_rethrow(ctx);
    return buf;
}

}  // namespace

namespace detail {

void use_raw_streams() {}

}  // namespace detail

}  // namespace mu

extern "C" MU_REPLACES_LIBRARY fz_buffer *pdf_load_raw_stream_number(fz_context *ctx, pdf_document *doc, int num)
{
    if (fz_buffer *direct = mu::raw_stream_from_file(ctx, doc, num))
        return direct;
    return mu::library_raw_stream(ctx, doc, num);
}
