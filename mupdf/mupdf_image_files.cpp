#include "mupdf/mupdf_image_files.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

// MuPDF's orientation codes (0 unknown, 1..8) as EXIF codes.
int exif_from_mupdf(int orientation)
{
    static const int exif[] = {1, 1, 8, 3, 6, 2, 5, 4, 7};
    return orientation >= 0 && orientation <= 8 ? exif[orientation] : 1;
}

}  // namespace

ImageFile ImageFile::open(const std::string &bytes)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    fz_image *image = nullptr;
    // The header is read whole here: a PNG's chunks, a TIFF's directories.
    WarningCapture warnings(context());
    guard(context(), [&](fz_context *c) {
        fz_buffer *buf = fz_new_buffer_from_shared_data(c, data, size);
        fz_try(c) image = fz_new_image_from_buffer(c, buf);
        fz_always(c) fz_drop_buffer(c, buf);
        fz_catch(c) fz_rethrow(c);
    });
    ImageFile file(bytes, Image(context(), image));
    refuse_damaged_picture(warnings);
    return file;
}

int ImageFile::width() const { return image_.raw()->w; }
int ImageFile::height() const { return image_.raw()->h; }

int ImageFile::exif_orientation() const
{
    return exif_from_mupdf(fz_image_orientation(context(), image_.raw()));
}

int ImageFile::picture_count() const
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes_->data());
    const std::size_t size = bytes_->size();
    int count = 1;
    if (size < 8)
        return count;
    guard(context(), [&](fz_context *c) {
        unsigned char head[8];
        for (int i = 0; i < 8; ++i)
            head[i] = data[i];
        if (fz_recognize_image_format(c, head) == FZ_IMAGE_TIFF)
            count = fz_load_tiff_subimage_count(c, data, size);
    });
    return count;
}

Pixmap ImageFile::decode() const { return decode_image(image_); }

std::string encode_png_rgb(const unsigned char *rgb, int width, int height, std::ptrdiff_t stride, int dpi)
{
    fz_context *ctx = context();
    fz_buffer *buf = nullptr;
    unsigned char *samples = const_cast<unsigned char *>(rgb);   // only read by the PNG writer
    guard(ctx, [&](fz_context *c) {
        fz_pixmap *pix = fz_new_pixmap_with_data(c, fz_device_rgb(c), width, height, nullptr, 0,
                                                 static_cast<int>(stride), samples);
        fz_set_pixmap_resolution(c, pix, dpi, dpi);   // written as the pHYs chunk
        fz_try(c) buf = fz_new_buffer_from_pixmap_as_png(c, pix, fz_default_color_params);
        fz_always(c) fz_drop_pixmap(c, pix);
        fz_catch(c) fz_rethrow(c);
    });
    return Buffer(ctx, buf).str();
}

}  // namespace mu
