// Loading stored images and decoding them to grey or RGB over white.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

// Releases one image reference, after the same context check as the buffer and pixmap drops.
void detail::drop_image(fz_context *ctx, fz_image *image)
{
    assert_own_context(ctx);
    fz_drop_image(ctx, image);
}

// Loads object num at generation 0 as an image; the temporary reference to it is dropped whether
// or not loading throws.
Image load_image(const Document &doc, int num)
{
    pdf_document *pdf = doc.pdf();
    fz_image *image = nullptr;
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *ref = pdf_new_indirect(c, pdf, num, 0);
        fz_try(c) image = pdf_load_image(c, pdf, ref);
        fz_always(c) pdf_drop_obj(c, ref);
        fz_catch(c) fz_rethrow(c);
    });
    return Image(doc.ctx(), image);
}

namespace {

// Colour (premultiplied by alpha) laid over white, alpha dropped.
fz_pixmap *flatten_on_white(fz_context *ctx, fz_pixmap *pix)
{
    // The last of the n components is alpha, so colors is n - 1, and out is made without alpha.
    const int w = fz_pixmap_width(ctx, pix);
    const int h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const int colors = n - 1;
    const std::ptrdiff_t in_stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *in = fz_pixmap_samples(ctx, pix);
    fz_pixmap *out = fz_new_pixmap(ctx, fz_pixmap_colorspace(ctx, pix), w, h, nullptr, 0);
    const std::ptrdiff_t out_stride = fz_pixmap_stride(ctx, out);
    unsigned char *dst = fz_pixmap_samples(ctx, out);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = in + y * in_stride;
        unsigned char *d = dst + y * out_stride;
        for (int x = 0; x < w; ++x, s += n, d += colors) {
            // Premultiplied colour plus (255 - alpha) is that colour over white: alpha 128 and a
            // sample of 100 give 100 + 127 = 227, alpha 0 gives white, and the clamp holds any sum
            // above 255 to a byte.
            const int white = 255 - s[colors];
            for (int k = 0; k < colors; ++k) {
                const int v = s[k] + white;
                d[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
    return out;
}

}  // namespace

// Turns the first damage warning caught into a DamagedError; with none, nothing is thrown.
void refuse_damaged_picture(WarningCapture &warnings)
{
    if (const std::string damage = warnings.first_damage(); !damage.empty())
        throw DamagedError(kDamagedPicture, damage);
}

Pixmap decode_image(const Image &image, int min_width, int min_height)
{
    fz_context *ctx = image.ctx();
    fz_image *img = image.raw();
    if (!img)
        throw MuError(FZ_ERROR_GENERIC, "no image");
    WarningCapture warnings(ctx);
    fz_pixmap *result = nullptr;
    guard(ctx, [&](fz_context *c) {
        fz_pixmap *pix = nullptr;
        fz_pixmap *tmp = nullptr;
        fz_var(pix);
        fz_var(tmp);
        fz_try(c)
        {
            // With both minimums positive the scale goes to MuPDF as the ctm, so it can choose a
            // decode size for that area; otherwise the image is decoded at full size.
            if (min_width > 0 && min_height > 0) {
                fz_matrix ctm = fz_scale(static_cast<float>(min_width), static_cast<float>(min_height));
                pix = fz_get_pixmap_from_image(c, img, nullptr, &ctm, nullptr, nullptr);
            } else {
                pix = fz_get_pixmap_from_image(c, img, nullptr, nullptr, nullptr, nullptr);
            }
            fz_colorspace *cs = fz_pixmap_colorspace(c, pix);
            if (!cs)
                fz_throw(c, FZ_ERROR_GENERIC, "image without colour");
            // Anything neither grey nor RGB is converted to RGB keeping its alpha, which the next
            // step then flattens.
            if (!fz_colorspace_is_gray(c, cs) && !fz_colorspace_is_rgb(c, cs)) {
                tmp = fz_convert_pixmap(c, pix, fz_device_rgb(c), nullptr, nullptr, fz_default_color_params, 1);
                fz_drop_pixmap(c, pix);
                pix = tmp;
                // tmp is nulled after each swap so fz_always drops only a pixmap not yet handed
                // on.
                tmp = nullptr;
            }
            if (fz_pixmap_alpha(c, pix)) {
                tmp = flatten_on_white(c, pix);
                fz_drop_pixmap(c, pix);
                pix = tmp;
                tmp = nullptr;
            }
            // Ownership passes to result and pix is nulled, so fz_always leaves it alone.
            result = pix;
            pix = nullptr;
        }
        fz_always(c)
        {
            fz_drop_pixmap(c, tmp);
            fz_drop_pixmap(c, pix);
        }
        fz_catch(c) fz_rethrow(c);
    });
    // Wrapping the result before the damage check means the pixmap is still dropped when that
    // check throws.
    Pixmap decoded(ctx, result);
    refuse_damaged_picture(warnings);
    return decoded;
}

}  // namespace mu
