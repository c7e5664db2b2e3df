// Bytes and pictures held by MuPDF, dropped on the thread that made them.

#include "mupdf/mupdf_core.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

// Each drop and accessor here passes the context to assert_own_context before MuPDF touches the
// object.
void detail::drop_buffer(fz_context *ctx, void *buf)
{
    assert_own_context(ctx);
    fz_drop_buffer(ctx, static_cast<fz_buffer *>(buf));
}

void detail::drop_pixmap(fz_context *ctx, fz_pixmap *pix)
{
    assert_own_context(ctx);
    fz_drop_pixmap(ctx, pix);
}

// An empty Buffer gives null here and 0 from size() without calling MuPDF; otherwise
// fz_buffer_storage reports both the pointer and the length, so data() and size() each call it.
const unsigned char *Buffer::data() const
{
    if (!buf_.get())
        return nullptr;
    detail::assert_own_context(buf_.ctx());
    unsigned char *data = nullptr;
    fz_buffer_storage(buf_.ctx(), raw(*this), &data);
    return data;
}

std::size_t Buffer::size() const
{
    if (!buf_.get())
        return 0;
    detail::assert_own_context(buf_.ctx());
    unsigned char *data = nullptr;
    return fz_buffer_storage(buf_.ctx(), raw(*this), &data);
}

// The bytes are copied, so the string outlives the buffer.
std::string Buffer::str() const
{
    return std::string(reinterpret_cast<const char *>(data()), size());
}

// ---- Pixmap ----

fz_pixmap *Pixmap::checked() const
{
    // Null for an empty Pixmap, which makes every accessor below return 0 or null instead of
    // calling MuPDF.
    if (pix_.get())
        detail::assert_own_context(pix_.ctx());
    return pix_.get();
}

int Pixmap::width() const { return checked() ? fz_pixmap_width(pix_.ctx(), raw()) : 0; }
int Pixmap::height() const { return checked() ? fz_pixmap_height(pix_.ctx(), raw()) : 0; }
int Pixmap::components() const { return checked() ? fz_pixmap_components(pix_.ctx(), raw()) : 0; }
std::ptrdiff_t Pixmap::stride() const { return checked() ? fz_pixmap_stride(pix_.ctx(), raw()) : 0; }
const unsigned char *Pixmap::samples() const { return checked() ? fz_pixmap_samples(pix_.ctx(), raw()) : nullptr; }

}  // namespace mu
