// A stored JPEG read row by row through MuPDF's own decoding stream.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mu {

namespace {

// Whether MuPDF patches the JPEG's frame height before it decodes it (a height
// of 0, or more than the image's): its pixels are then not the stream's own.
bool frame_height_patched(const unsigned char *data, std::size_t size, int height)
{
    if (size < 10)
        return false;
    const unsigned char *end = data + size;
    for (const unsigned char *d = data + 2; d < end - 9 && d[0] == 0xFF; d += (d[2] << 8 | d[3]) + 2) {
        const int marker = d[1];
        if (marker < 0xC0 || (0xC3 < marker && marker < 0xC9) || 0xCB < marker)
            continue;
        const int frame_height = d[5] << 8 | d[6];
        if (frame_height == 0 || frame_height > height)
            return true;
    }
    return false;
}

// Whether decode_image hands out the bytes of the image's decoding stream unchanged.
bool decodes_to_its_stream(fz_context *ctx, fz_image *image, fz_compressed_buffer *buffer)
{
    if (!buffer || buffer->params.type != FZ_IMAGE_JPEG || !buffer->buffer)
        return false;
    if (image->bpc != 8 || image->imagemask || image->use_colorkey || image->use_decode || image->decoded ||
        image->scalable || (image->n != 1 && image->n != 3) || !image->colorspace)
        return false;
    fz_colorspace *cs = image->colorspace;
    if (fz_colorspace_is_indexed(ctx, cs) || !(fz_colorspace_is_gray(ctx, cs) || fz_colorspace_is_rgb(ctx, cs)))
        return false;
    return !frame_height_patched(buffer->buffer->data, buffer->buffer->len, image->h);
}

// Whether decode_image, given these least sizes, may have MuPDF decode the
// image at a half or less of its own size: it does while the half still
// exceeds them by 2 (taken here one pixel sooner, as MuPDF measures the sizes
// in single precision).
bool decoded_smaller(const fz_image *image, int min_width, int min_height)
{
    if (min_width <= 0 || min_height <= 0)
        return false;
    const int w = std::min(min_width, image->w);
    const int h = std::min(min_height, image->h);
    return (image->w >> 1) >= w + 1 && (image->h >> 1) >= h + 1;
}

}  // namespace

// The decoding stream, the row it reads into and the warnings it gives; the
// stream is dropped while they are listened to, as decode_image drops it.
struct ImageRows::Reading {
    fz_context *ctx;
    fz_stream *stream = nullptr;
    WarningCapture warnings;
    std::vector<unsigned char> row;
    int rows_left = 0;

    Reading(fz_context *c, std::size_t row_bytes, int rows) : ctx(c), warnings(c), row(row_bytes), rows_left(rows) {}
    ~Reading() { drop_stream(); }
    void drop_stream()
    {
        if (stream)
            fz_drop_stream(ctx, std::exchange(stream, nullptr));
    }
};

ImageRows::ImageRows(std::unique_ptr<Reading> reading, int width, int height, int components)
    : reading_(std::move(reading)), width_(width), height_(height), components_(components)
{
}
ImageRows::ImageRows(ImageRows &&) noexcept = default;
ImageRows &ImageRows::operator=(ImageRows &&) noexcept = default;
ImageRows::~ImageRows() = default;

std::optional<ImageRows> ImageRows::open(const Image &image, int min_width, int min_height)
{
    fz_context *ctx = image.ctx();
    fz_image *img = image.raw();
    if (!img)
        throw MuError(FZ_ERROR_GENERIC, "no image");
    fz_compressed_buffer *buffer = fz_compressed_image_buffer(ctx, img);
    if (!decodes_to_its_stream(ctx, img, buffer) || decoded_smaller(img, min_width, min_height))
        return std::nullopt;
    // Listened to from the opening on, as decode_image listens.
    auto reading = std::make_unique<Reading>(ctx, static_cast<std::size_t>(img->w) * img->n, img->h);
    guard(ctx, [&](fz_context *c) {
        int l2factor = 0;
        reading->stream = fz_open_image_decomp_stream_from_buffer(c, buffer, &l2factor);
    });
    return ImageRows(std::move(reading), img->w, img->h, img->n);
}

const unsigned char *ImageRows::next()
{
    Reading &r = *reading_;
    if (r.rows_left <= 0 || !r.stream)
        throw MuError(FZ_ERROR_GENERIC, "no more rows");
    std::size_t got = 0;
    guard(r.ctx, [&](fz_context *c) { got = fz_read(c, r.stream, r.row.data(), r.row.size()); });
    if (got < r.row.size())
        throw DamagedError(kDamagedPicture, "padding truncated image");
    if (--r.rows_left == 0)
        r.drop_stream();
    refuse_damaged_picture(r.warnings);
    return r.row.data();
}

}  // namespace mu
