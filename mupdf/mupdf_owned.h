#pragma once
// The one owner of a MuPDF object: the object with the context of the thread
// that made it, moved and never copied, dropped once and there.

#include <utility>

struct fz_context;
struct fz_document;
struct fz_image;
struct fz_pixmap;

namespace mu::detail {

// The drops of the layer's objects, each checking that it runs on the
// object's own thread. A buffer goes as void: fz_buffer cannot be declared here.
void drop_document(fz_context *ctx, fz_document *doc);
void drop_pixmap(fz_context *ctx, fz_pixmap *pix);
void drop_buffer(fz_context *ctx, void *buf);
void drop_image(fz_context *ctx, fz_image *image);

template <typename T, void (*Drop)(fz_context *, T *)>
class Owned {
public:
    Owned() = default;
    Owned(fz_context *ctx, T *object) noexcept : ctx_(ctx), object_(object) {}
    Owned(Owned &&other) noexcept
        : ctx_(std::exchange(other.ctx_, nullptr)), object_(std::exchange(other.object_, nullptr))
    {
    }
    Owned &operator=(Owned &&other) noexcept
    {
        if (this != &other) {
            drop();
            ctx_ = std::exchange(other.ctx_, nullptr);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { drop(); }

    fz_context *ctx() const noexcept { return ctx_; }
    T *get() const noexcept { return object_; }

private:
    void drop() noexcept
    {
        if (object_)
            Drop(ctx_, object_);
    }

    fz_context *ctx_ = nullptr;
    T *object_ = nullptr;
};

}  // namespace mu::detail
