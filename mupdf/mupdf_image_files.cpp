/*
 * Reads image files through MuPDF: ImageFile opens image bytes, reports size, EXIF orientation and
 * how many pictures they hold, and decodes them, while free functions write RGB samples as PNG,
 * tell whether a file's first bytes are a known image format, and turn an image file into an
 * in-memory PDF. Each step that opens or converts a picture captures MuPDF's warnings and throws
 * DamagedError if any reported damage, only after its result is wrapped so it is still released.
 */
#include "mupdf/mupdf_image_files.h"

#include "mupdf/mupdf_internal.h"

#include <cstdio>

namespace mu {

namespace {

// MuPDF's orientation codes (0 unknown, 1..8) as EXIF codes.
int exif_from_mupdf(int orientation)
{
    // Indexed by MuPDF's code; unknown (0) and any code outside 0..8 become EXIF 1, upright. For
    // example MuPDF's 2 maps to EXIF 8.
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
        // The buffer shares the string's bytes rather than copying them, and is dropped here
        // whether or not the image is made.
        fz_buffer *buf = fz_new_buffer_from_shared_data(c, data, size);
        fz_try(c) image = fz_new_image_from_buffer(c, buf);
        fz_always(c) fz_drop_buffer(c, buf);
        fz_catch(c) fz_rethrow(c);
    });
    ImageFile file(bytes, Image(context(), image));
    refuse_damaged_picture(warnings);
    return file;
}

// Both read the fz_image fields directly, so they need an opened image.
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
    // Anything but a TIFF counts as one picture, as does data shorter than the 8 header bytes the
    // format check looks at.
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
        // The pixmap wraps rgb with the caller's stride and no alpha, so rgb must hold height rows
        // of stride bytes, each with at least 3 bytes per pixel.
        fz_pixmap *pix = fz_new_pixmap_with_data(c, fz_device_rgb(c), width, height, nullptr, 0,
                                                 static_cast<int>(stride), samples);
        fz_set_pixmap_resolution(c, pix, dpi, dpi);   // written as the pHYs chunk
        fz_try(c) buf = fz_new_buffer_from_pixmap_as_png(c, pix, fz_default_color_params);
        fz_always(c) fz_drop_pixmap(c, pix);
        fz_catch(c) fz_rethrow(c);
    });
    // Buffer takes buf so it is dropped once str() has copied the PNG bytes.
    return Buffer(ctx, buf).str();
}

bool recognises_image_file(const std::string &path)
{
    // A file that cannot be opened or has fewer than 8 bytes counts as no image.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[8] = {0};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < sizeof head)
        return false;
    int format = FZ_IMAGE_UNKNOWN;
    guard(context(), [&](fz_context *c) { format = fz_recognize_image_format(c, head); });
    return format != FZ_IMAGE_UNKNOWN;
}

namespace {

// Runs every page of src through a PDF writer into buf.
void write_pages_as_pdf(fz_context *c, fz_document *src, fz_buffer *buf)
{
    fz_document_writer *writer = nullptr;
    fz_page *page = nullptr;
    fz_var(writer);
    fz_var(page);
    fz_try(c)
    {
        writer = fz_new_pdf_writer_with_output(c, fz_new_output_with_buffer(c, buf), "");
        const int n = fz_count_pages(c, src);
        for (int i = 0; i < n; ++i) {
            // Each page is dropped as soon as it is written and page nulled, so fz_always drops
            // only one left by a throw mid-loop.
            page = fz_load_page(c, src, i);
            fz_device *dev = fz_begin_page(c, writer, fz_bound_page(c, page));
            fz_run_page(c, page, dev, fz_identity, nullptr);
            fz_end_page(c, writer);
            fz_drop_page(c, page);
            page = nullptr;
        }
        // Closing finishes the PDF in buf; on a throw the writer is only dropped, not closed.
        fz_close_document_writer(c, writer);
    }
    fz_always(c)
    {
        fz_drop_page(c, page);
        fz_drop_document_writer(c, writer);
    }
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

// Opens the image file as a document, redraws its pages into a new PDF in memory and opens that
// PDF from its bytes.
Document image_file_to_pdf(const std::string &path)
{
    WarningCapture warnings(context());
    const Document image = Document::open(path);
    fz_context *ctx = image.ctx();
    fz_document *src = image.raw();
    fz_buffer *buf = nullptr;
    guard(ctx, [&](fz_context *c) {
        buf = fz_new_buffer(c, 64 * 1024);
        fz_try(c) write_pages_as_pdf(c, src, buf);
        // On failure buf is freed here, since it is wrapped in a Buffer only after the guard
        // returns.
        fz_catch(c)
        {
            fz_drop_buffer(c, buf);
            buf = nullptr;
            fz_rethrow(c);
        }
    });
    const Buffer written(ctx, buf);
    refuse_damaged_picture(warnings);
    // The document is opened from a copy of the bytes, so it does not depend on written.
    return Document::open_bytes(written.str());
}

}  // namespace mu
