// Writing images: an image stream replaced by a JPEG, and pages drawn by one
// picture or one JPEG.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <string>

namespace mu {

namespace {

// Only a count of 1 gives DeviceGray; every other count, 4 included, is written as DeviceRGB.
pdf_obj *device_space(int components) { return components == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB); }

// An 8-bit image dictionary with the given filter.
void set_image_dict(fz_context *ctx, pdf_obj *dict, pdf_obj *filter, int width, int height, int components)
{
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), filter);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), width);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), height);
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), device_space(components));
}

void set_jpeg_dict(fz_context *ctx, pdf_obj *dict, int width, int height, int components)
{
    set_image_dict(ctx, dict, PDF_NAME(DCTDecode), width, height, components);
}

}  // namespace

// The jpeg bytes are copied into a buffer, so they need not outlive the call. Throws, changing
// nothing, when object num is no stream dictionary.
void replace_image_stream(Document &doc, int num, const std::string &jpeg, int width, int height, int components)
{
    pdf_document *pdf = doc.pdf();
    const unsigned char *data = reinterpret_cast<const unsigned char *>(jpeg.data());
    const std::size_t size = jpeg.size();
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *ref = pdf_new_indirect(c, pdf, num, 0);
        fz_buffer *buf = nullptr;
        fz_var(buf);
        fz_try(c)
        {
            pdf_obj *dict = pdf_resolve_indirect(c, ref);
            if (!pdf_is_dict(c, dict) || !pdf_is_stream(c, ref))
                fz_throw(c, FZ_ERROR_GENERIC, "object %d is no image stream", num);
            buf = fz_new_buffer_from_copied_data(c, data, size);
            set_jpeg_dict(c, dict, width, height, components);
            // Entries that described the old samples go: decode parameters, the Decode ranges,
            // SMaskInData and a colour-key Mask array. A Mask that is a stream, and any SMask,
            // stay.
            pdf_dict_del(c, dict, PDF_NAME(DecodeParms));
            pdf_dict_del(c, dict, PDF_NAME(Decode));
            pdf_dict_del(c, dict, PDF_NAME(SMaskInData));
            if (pdf_is_array(c, pdf_dict_get(c, dict, PDF_NAME(Mask))))
                pdf_dict_del(c, dict, PDF_NAME(Mask));
            // The final 1 marks the bytes as already encoded, so they are stored as given under
            // the DCTDecode filter set above.
            pdf_update_stream(c, pdf, ref, buf, 1);
        }
        fz_always(c)
        {
            fz_drop_buffer(c, buf);
            pdf_drop_obj(c, ref);
        }
        fz_catch(c) fz_rethrow(c);
    });
}

namespace {

// The picture's pixels as RGB rows, deflated.
std::string deflated_rgb(const BgrxView &picture)
{
    // Each BGRX pixel is read as blue, green, red, then an unused byte; rows start a stride apart,
    // so any padding after a row is skipped.
    std::string rgb(static_cast<std::size_t>(picture.width) * 3 * static_cast<std::size_t>(picture.height), '\0');
    char *out = rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char *row = picture.data + y * picture.stride;
        for (int x = 0; x < picture.width; ++x, out += 3) {
            out[0] = static_cast<char>(row[4 * x + 2]);
            out[1] = static_cast<char>(row[4 * x + 1]);
            out[2] = static_cast<char>(row[4 * x]);
        }
    }
    std::string packed;
    const unsigned char *source = reinterpret_cast<const unsigned char *>(rgb.data());
    const std::size_t length = rgb.size();
    std::size_t bound = 0;
    fz_context *ctx = context();
    // The string is sized for fz_deflate_bound's worst case, then fz_deflate writes the real
    // length back into packed_length and the string is cut to it.
    guard(ctx, [&](fz_context *c) { bound = fz_deflate_bound(c, length); });
    packed.resize(bound);
    unsigned char *dest = reinterpret_cast<unsigned char *>(packed.data());
    std::size_t packed_length = bound;
    guard(ctx, [&](fz_context *c) { fz_deflate(c, dest, &packed_length, source, length, FZ_DEFLATE_DEFAULT); });
    packed.resize(packed_length);
    return packed;
}

void set_flate_dict(fz_context *ctx, pdf_obj *dict, int width, int height, int components)
{
    set_image_dict(ctx, dict, PDF_NAME(FlateDecode), width, height, components);
}

// One image of the page being made: its dictionary filler and encoded stream.
struct PageImageStream {
    // Writes the image dictionary that matches data's encoding: set_flate_dict for deflated RGB,
    // set_jpeg_dict for a JPEG.
    void (*fill)(fz_context *, pdf_obj *, int, int, int);
    int pixel_width, pixel_height, components;
    const unsigned char *data;
    std::size_t size;
};

// Appends a w x h page with one image drawn into placed.
void append_image_page(fz_context *c, pdf_document *pdf, const PageImageStream *im, float w, float h,
                       const PageBox *placed)
{
    // Every object starts null and is marked with fz_var, so the always block drops exactly what
    // was made before any throw.
    fz_buffer *buf = nullptr;
    fz_buffer *contents = nullptr;
    pdf_obj *image = nullptr;
    pdf_obj *resources = nullptr;
    pdf_obj *page = nullptr;
    fz_var(buf);
    fz_var(contents);
    fz_var(image);
    fz_var(resources);
    fz_var(page);
    fz_try(c)
    {
        image = pdf_add_new_dict(c, pdf, 8);
        im->fill(c, image, im->pixel_width, im->pixel_height, im->components);
        buf = fz_new_buffer_from_copied_data(c, im->data, im->size);
        // The image becomes a new indirect object, its stream stored as the bytes given, already
        // encoded.
        pdf_update_stream(c, pdf, image, buf, 1);
        resources = pdf_new_dict(c, pdf, 1);
        pdf_obj *xobjects = pdf_dict_put_dict(c, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(c, xobjects, "Im0", image);
        contents = fz_new_buffer(c, 64);
        // The cm matrix maps the image's unit square onto placed; a box at 0, 0 of 612 by 792
        // gives "q 612 0 0 792 0 0 cm /Im0 Do Q".
        fz_append_printf(c, contents, "q %g 0 0 %g %g %g cm /Im0 Do Q", placed->width(), placed->height(),
                         placed->x0, placed->y0);
        // The media box runs from 0, 0 to w, h with no rotation; -1 inserts the page after the
        // last one.
        page = pdf_add_page(c, pdf, fz_make_rect(0, 0, w, h), 0, resources, contents);
        pdf_insert_page(c, pdf, -1, page);
    }
    fz_always(c)
    {
        // The local references are released after the page is inserted, and on failure alike.
        pdf_drop_obj(c, page);
        pdf_drop_obj(c, resources);
        pdf_drop_obj(c, image);
        fz_drop_buffer(c, contents);
        fz_drop_buffer(c, buf);
    }
    fz_catch(c) fz_rethrow(c);
}

// The sizes become floats for MuPDF's rect, and the guarded code reaches the stream and box
// through pointers.
void append_stream_page(Document &doc, const PageImageStream &im, double width, double height,
                        const PageBox &placed)
{
    pdf_document *pdf = doc.pdf();
    const PageImageStream *p = &im;
    const PageBox *box = &placed;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    guard(doc.ctx(), [&](fz_context *c) { append_image_page(c, pdf, p, w, h, box); });
}

}  // namespace

// Throws before any work on a null or empty picture; the picture is written as deflated 8-bit RGB
// and stretched over the whole page.
void append_picture_page(Document &doc, const BgrxView &picture, double width, double height)
{
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        throw MuError(FZ_ERROR_GENERIC, "empty picture");
    const std::string packed = deflated_rgb(picture);
    const PageImageStream im{set_flate_dict,
                             picture.width,
                             picture.height,
                             3,
                             reinterpret_cast<const unsigned char *>(packed.data()),
                             packed.size()};
    append_stream_page(doc, im, width, height, {0, 0, width, height});
}

void append_jpeg_page(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                      double width, double height)
{
    // The JPEG covers the whole page, from 0, 0 to width, height.
    append_jpeg_page_at(doc, jpeg, pixel_width, pixel_height, components, width, height, {0, 0, width, height});
}

void append_jpeg_page_at(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                         double width, double height, const PageBox &placed)
{
    // The JPEG is stored as it is, not decoded or encoded again; components chooses grey or RGB as
    // device_space does.
    const PageImageStream im{set_jpeg_dict, pixel_width, pixel_height, components,
                             reinterpret_cast<const unsigned char *>(jpeg.data()), jpeg.size()};
    append_stream_page(doc, im, width, height, placed);
}

}  // namespace mu
