// A page drawn by one JPEG alone, as a scan is stored.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <cmath>

namespace mu {

namespace {

// Watches a page's drawing for one image and nothing else.
struct SoleImageDevice {
    // The base device comes first, so a pointer to it is also a pointer to the whole watcher;
    // sole() relies on this.
    fz_device super;
    fz_image *image;     // kept
    fz_matrix ctm;
    // How many images the page has drawn; any count other than one rejects the page.
    int images;
    // Set once the page draws anything but the one opaque image.
    int other;
    fz_rect clip;        // what the clips leave of the page
    // The run's own cookie: setting its abort flag stops the run as soon as the page is known not
    // to qualify.
    fz_cookie *cookie;
};

SoleImageDevice *sole(fz_device *dev) { return reinterpret_cast<SoleImageDevice *>(dev); }

void sole_other(fz_device *dev)
{
    sole(dev)->other = 1;
    sole(dev)->cookie->abort = 1;
}

// A second image, or a translucent one, counts as other drawing. The first image is kept here and
// is always dropped in watch_page, unless it is handed to the caller.
void sole_fill_image(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params)
{
    SoleImageDevice *d = sole(dev);
    if (++d->images > 1 || alpha < 1.0f) {
        sole_other(dev);
        return;
    }
    d->image = fz_keep_image(ctx, image);
    d->ctm = ctm;
}

// No pop_clip handler is set, so clips are never undone: clip ends up as the intersection of every
// clip the page sets.
void sole_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm, fz_rect)
{
    sole(dev)->clip = fz_intersect_rect(sole(dev)->clip, fz_bound_path(ctx, path, nullptr, ctm));
}

// Every handler from here on marks the page as drawing something besides its image. Callbacks that
// are not set, such as pop_clip and end_group, are skipped by MuPDF and do not count.
void sole_fill_path(fz_context *, fz_device *dev, const fz_path *, int, fz_matrix, fz_colorspace *, const float *,
                    float, fz_color_params)
{
    sole_other(dev);
}
void sole_stroke_path(fz_context *, fz_device *dev, const fz_path *, const fz_stroke_state *, fz_matrix,
                      fz_colorspace *, const float *, float, fz_color_params)
{
    sole_other(dev);
}
void sole_clip_stroke_path(fz_context *, fz_device *dev, const fz_path *, const fz_stroke_state *, fz_matrix, fz_rect)
{
    sole_other(dev);
}
void sole_fill_text(fz_context *, fz_device *dev, const fz_text *, fz_matrix, fz_colorspace *, const float *, float,
                    fz_color_params)
{
    sole_other(dev);
}
void sole_stroke_text(fz_context *, fz_device *dev, const fz_text *, const fz_stroke_state *, fz_matrix,
                      fz_colorspace *, const float *, float, fz_color_params)
{
    sole_other(dev);
}
void sole_clip_text(fz_context *, fz_device *dev, const fz_text *, fz_matrix, fz_rect) { sole_other(dev); }
void sole_clip_stroke_text(fz_context *, fz_device *dev, const fz_text *, const fz_stroke_state *, fz_matrix, fz_rect)
{
    sole_other(dev);
}
void sole_fill_shade(fz_context *, fz_device *dev, fz_shade *, fz_matrix, float, fz_color_params) { sole_other(dev); }
void sole_fill_image_mask(fz_context *, fz_device *dev, fz_image *, fz_matrix, fz_colorspace *, const float *, float,
                          fz_color_params)
{
    sole_other(dev);
}
void sole_clip_image_mask(fz_context *, fz_device *dev, fz_image *, fz_matrix, fz_rect) { sole_other(dev); }
void sole_begin_mask(fz_context *, fz_device *dev, fz_rect, int, fz_colorspace *, const float *, fz_color_params)
{
    sole_other(dev);
}
void sole_begin_group(fz_context *, fz_device *dev, fz_rect, fz_colorspace *, int, int, int, float)
{
    sole_other(dev);
}
int sole_begin_tile(fz_context *, fz_device *dev, fz_rect, fz_rect, float, float, fz_matrix, int)
{
    sole_other(dev);
    return 1;   // drawn once, and the run is stopping
}

// Runs the page through the watching device; *image (kept) and *ctm when the
// page draws one image and nothing else, inside its clips.
void watch_page(fz_context *c, fz_page *page, fz_matrix page_ctm, fz_image **image, fz_matrix *ctm)
{
    SoleImageDevice *dev = nullptr;
    fz_cookie cookie = {};
    // fz_var keeps dev valid in fz_always after a throw out of fz_try.
    fz_var(dev);
    fz_try(c)
    {
        dev = reinterpret_cast<SoleImageDevice *>(fz_new_device_of_size(c, sizeof(SoleImageDevice)));
        dev->super.fill_image = sole_fill_image;
        dev->super.clip_path = sole_clip_path;
        dev->super.fill_path = sole_fill_path;
        dev->super.stroke_path = sole_stroke_path;
        dev->super.clip_stroke_path = sole_clip_stroke_path;
        dev->super.fill_text = sole_fill_text;
        dev->super.stroke_text = sole_stroke_text;
        dev->super.clip_text = sole_clip_text;
        dev->super.clip_stroke_text = sole_clip_stroke_text;
        dev->super.fill_shade = sole_fill_shade;
        dev->super.fill_image_mask = sole_fill_image_mask;
        dev->super.clip_image_mask = sole_clip_image_mask;
        dev->super.begin_mask = sole_begin_mask;
        dev->super.begin_group = sole_begin_group;
        dev->super.begin_tile = sole_begin_tile;
        // Starts with no limit; clip_path can only narrow it.
        dev->clip = fz_infinite_rect;
        dev->cookie = &cookie;
        fz_run_page(c, page, &dev->super, page_ctm, &cookie);
        fz_close_device(c, &dev->super);
        // The page qualifies only when the run had no errors and the image's unit square, mapped
        // by its ctm, lies within the clips grown by one pixel on each side, so that no clip cuts
        // into the picture.
        if (!dev->other && dev->images == 1 && cookie.errors == 0 &&
            fz_contains_rect(fz_expand_rect(dev->clip, 1), fz_transform_rect(fz_unit_rect, dev->ctm))) {
            *image = dev->image;
            *ctm = dev->ctm;
            // Ownership of the image passes to the caller, so the drop in fz_always must not
            // release it.
            dev->image = nullptr;
        }
    }
    fz_always(c)
    {
        if (dev)
            fz_drop_image(c, dev->image);
        fz_drop_device(c, dev ? &dev->super : nullptr);
    }
    fz_catch(c) fz_rethrow(c);
}

// The JPEG's stream (kept) when the image is a plain 8-bit grey or RGB JPEG
// that libjpeg draws as MuPDF does; null otherwise.
fz_buffer *plain_jpeg_stream(fz_context *c, fz_image *image)
{
    fz_compressed_buffer *buffer = fz_compressed_image_buffer(c, image);
    // Rejects anything the JPEG bytes alone would not reproduce: masks, colour keys, decode
    // arrays, a colour transform that is set explicitly (-1 means unset), depths other than 8
    // bits, and colour spaces other than device grey or RGB.
    if (!buffer || !buffer->buffer || buffer->params.type != FZ_IMAGE_JPEG ||
        buffer->params.u.jpeg.color_transform != -1 || image->bpc != 8 || image->imagemask || image->mask ||
        image->use_colorkey || image->use_decode || (image->n != 1 && image->n != 3) ||
        (image->colorspace != fz_device_rgb(c) && image->colorspace != fz_device_gray(c)))
        return nullptr;
    return fz_keep_buffer(c, buffer->buffer);
}

// How the image's pixels stand on the page under ctm, when they stand square
// to it; false for any other turn.
bool square_orientation(fz_matrix m, SoleJpeg *out)
{
    // The tolerance absorbs float noise in a matrix that is otherwise square. For example, a =
    // 2550, d = 3300 and b = c = 0 gives no transpose and no flips, and a negative d alone flips
    // the rows.
    const auto small = [](float v) { return std::fabs(v) < 1e-3f; };
    if (small(m.b) && small(m.c)) {
        out->transpose = false;
        out->flip_x = m.a < 0;
        out->flip_y = m.d < 0;
        return true;
    }
    if (small(m.a) && small(m.d)) {
        out->transpose = true;
        out->flip_x = m.c < 0;
        out->flip_y = m.b < 0;
        return true;
    }
    return false;
}

// The JPEG's stream (kept) and how it stands on the page, when the page is
// drawn by it alone; null otherwise.
fz_buffer *find_sole_jpeg(const Document &doc, int page, double dpi, SoleJpeg &found)
{
    if (!doc.pdf())
        return nullptr;
    // At 300 dpi the scale is about 4.1667, so a page of 612 by 792 points becomes a box of about
    // 2550 by 3300 pixels.
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix page_ctm = fz_scale(scale, scale);
    fz_document *raw_doc = doc.raw();
    fz_buffer *stream = nullptr;
    guard(doc.ctx(), [&](fz_context *c) {
        fz_page *p = nullptr;
        fz_image *image = nullptr;
        fz_var(p);
        fz_var(image);
        fz_try(c)
        {
            p = fz_load_page(c, raw_doc, page);
            const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(c, p), page_ctm));
            fz_matrix ctm = fz_identity;
            watch_page(c, p, page_ctm, &image, &ctm);
            if (image && square_orientation(ctm, &found)) {
                // The image fills the page's pixel box, to a pixel.
                const fz_rect drawn = fz_transform_rect(fz_unit_rect, ctm);
                // Each edge may be off by at most one pixel. At 72 dpi that is one point.
                const bool fills = std::fabs(drawn.x0 - box.x0) <= 1 && std::fabs(drawn.y0 - box.y0) <= 1 &&
                                   std::fabs(drawn.x1 - box.x1) <= 1 && std::fabs(drawn.y1 - box.y1) <= 1;
                if (fills) {
                    // Even when the image fills the page, stream stays null if the JPEG is not
                    // plain. The sizes below are then filled in but never used, because callers
                    // look at stream first.
                    stream = plain_jpeg_stream(c, image);
                    found.width = image->w;
                    found.height = image->h;
                    found.page_width = box.x1 - box.x0;
                    found.page_height = box.y1 - box.y0;
                }
            }
        }
        fz_always(c)
        {
            fz_drop_image(c, image);
            fz_drop_page(c, p);
        }
        fz_catch(c) fz_rethrow(c);
    });
    return stream;
}

}  // namespace

std::optional<SoleJpeg> sole_page_jpeg(const Document &doc, int page, double dpi)
{
    SoleJpeg found;
    fz_buffer *stream = find_sole_jpeg(doc, page, dpi, found);
    if (!stream)
        return std::nullopt;
    // The kept stream's bytes become the JPEG data that is returned.
    found.jpeg = Buffer(doc.ctx(), stream).str();
    return found;
}

bool is_sole_jpeg_page(const Document &doc, int page)
{
    SoleJpeg found;
    // At 72 dpi the pixel box is the page box in points. Only whether a stream was found matters
    // here, so the stream is dropped at once.
    fz_buffer *stream = find_sole_jpeg(doc, page, 72, found);
    fz_drop_buffer(doc.ctx(), stream);
    return stream != nullptr;
}

}  // namespace mu
