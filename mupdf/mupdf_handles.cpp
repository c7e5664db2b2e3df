// Bytes and pictures held by MuPDF, dropped on the thread that made them.

#include "mupdf/mupdf_core.h"

#include <utility>

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

void drop_buffer(fz_context *ctx, void *buf)
{
    detail::assert_own_context(ctx);
    fz_drop_buffer(ctx, static_cast<fz_buffer *>(buf));
}

void drop_pixmap(fz_context *ctx, fz_pixmap *pix)
{
    detail::assert_own_context(ctx);
    fz_drop_pixmap(ctx, pix);
}

}  // namespace

Buffer::Buffer(Buffer &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), buf_(std::exchange(other.buf_, nullptr))
{
}

Buffer &Buffer::operator=(Buffer &&other) noexcept
{
    if (this != &other) {
        if (buf_)
            drop_buffer(ctx_, buf_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        buf_ = std::exchange(other.buf_, nullptr);
    }
    return *this;
}

Buffer::~Buffer()
{
    if (buf_)
        drop_buffer(ctx_, buf_);
}

const unsigned char *Buffer::data() const
{
    if (!buf_)
        return nullptr;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
    return data;
}

std::size_t Buffer::size() const
{
    if (!buf_)
        return 0;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    return fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
}

std::string Buffer::str() const
{
    return std::string(reinterpret_cast<const char *>(data()), size());
}

// ---- Pixmap ----

Pixmap::Pixmap(Pixmap &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), pix_(std::exchange(other.pix_, nullptr))
{
}

Pixmap &Pixmap::operator=(Pixmap &&other) noexcept
{
    if (this != &other) {
        if (pix_)
            drop_pixmap(ctx_, pix_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        pix_ = std::exchange(other.pix_, nullptr);
    }
    return *this;
}

Pixmap::~Pixmap()
{
    if (pix_)
        drop_pixmap(ctx_, pix_);
}

fz_pixmap *Pixmap::checked() const
{
    if (pix_)
        detail::assert_own_context(ctx_);
    return pix_;
}

int Pixmap::width() const { return checked() ? fz_pixmap_width(ctx_, pix_) : 0; }
int Pixmap::height() const { return checked() ? fz_pixmap_height(ctx_, pix_) : 0; }
int Pixmap::components() const { return checked() ? fz_pixmap_components(ctx_, pix_) : 0; }
std::ptrdiff_t Pixmap::stride() const { return checked() ? fz_pixmap_stride(ctx_, pix_) : 0; }
const unsigned char *Pixmap::samples() const { return checked() ? fz_pixmap_samples(ctx_, pix_) : nullptr; }

}  // namespace mu
