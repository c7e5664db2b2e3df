/*
 * Extracts a page's text, either all of it or only the glyphs that can be seen. For the second,
 * the page runs through a filtering device in front of the structured-text device. The filter
 * keeps a stack of clip rectangles: every clip call and begin_mask pushes one, intersected with
 * the clip beneath it, and pop_clip removes the top one. Each text call then passes on only the
 * glyphs whose origin lies inside the top rectangle, and none while a mask is being drawn. Paths,
 * images and shades never reach the target.
 */
#include "mupdf/mupdf_text.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

// A device that passes on to target only the glyphs whose origin lies inside
// the clip in force (the bounding boxes of the clips, intersected).
constexpr int kMaxClipDepth = 256;

struct VisibleTextDevice {
    fz_device super;
    fz_device *target;
    fz_rect clips[kMaxClipDepth];
    int depth;
    int in_mask;
};

fz_rect current_clip(const VisibleTextDevice *d)
{
    if (d->depth == 0)
        return fz_infinite_rect;
    // Past 256 levels, pushes are counted but not stored, so deeper clips stop narrowing and the
    // clip at index 255 stands for them. At depth 300, for example, clips[255] is used, and pops
    // keep the count balanced.
    return d->clips[(d->depth < kMaxClipDepth ? d->depth : kMaxClipDepth) - 1];
}

void push_clip(fz_device *dev, fz_rect area)
{
    auto *d = reinterpret_cast<VisibleTextDevice *>(dev);
    const fz_rect clip = fz_intersect_rect(current_clip(d), area);
    if (d->depth < kMaxClipDepth)
        d->clips[d->depth] = clip;
    ++d->depth;
}

void clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm, fz_rect)
{
    push_clip(dev, fz_bound_path(ctx, path, nullptr, ctm));
}

void clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect)
{
    push_clip(dev, fz_bound_path(ctx, path, stroke, ctm));
}

void clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect)
{
    push_clip(dev, fz_bound_text(ctx, text, nullptr, ctm));
}

void clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect)
{
    push_clip(dev, fz_bound_text(ctx, text, stroke, ctm));
}

void clip_image_mask(fz_context *, fz_device *dev, fz_image *, fz_matrix ctm, fz_rect)
{
    push_clip(dev, fz_transform_rect(fz_unit_rect, ctm));
}

void pop_clip(fz_context *, fz_device *dev)
{
    auto *d = reinterpret_cast<VisibleTextDevice *>(dev);
    if (d->depth > 0)
        --d->depth;
}

// MuPDF closes a mask with pop_clip, which balances this push. in_mask counts the open mask
// definitions between begin_mask and end_mask.
void begin_mask(fz_context *, fz_device *dev, fz_rect area, int, fz_colorspace *, const float *, fz_color_params)
{
    push_clip(dev, area);
    ++reinterpret_cast<VisibleTextDevice *>(dev)->in_mask;
}

void end_mask(fz_context *, fz_device *dev)
{
    --reinterpret_cast<VisibleTextDevice *>(dev)->in_mask;
}

// The glyphs of text that land inside the current clip; nullptr when none do
// (or while a mask is being drawn).
fz_text *visible_part(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    auto *d = reinterpret_cast<VisibleTextDevice *>(dev);
    if (d->in_mask > 0)
        return nullptr;
    const fz_rect clip = current_clip(d);
    fz_text *out = fz_new_text(ctx);
    int kept = 0;
    fz_try(ctx)
    {
        for (const fz_text_span *span = text->head; span; span = span->next) {
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item *item = &span->items[i];
                // Only the glyph's origin is tested, mapped by ctm: a glyph that starts inside the
                // clip is kept even if it runs past its edge.
                if (!fz_is_point_inside_rect(fz_transform_point_xy(item->x, item->y, ctm), clip))
                    continue;
                // Each glyph is rebuilt from its span's matrix with the glyph's own origin as the
                // translation. The new text stays in the same text space, so the target is called
                // with the same ctm.
                fz_matrix trm = span->trm;
                trm.e = item->x;
                trm.f = item->y;
                fz_show_glyph(ctx, out, span->font, trm, item->gid, item->ucs, span->wmode, span->bidi_level,
                              static_cast<fz_bidi_direction>(span->markup_dir),
                              static_cast<fz_text_language>(span->language));
                ++kept;
            }
        }
    }
    fz_catch(ctx)
    {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    // Returning null when no glyph is kept lets the callers skip calling the target at all.
    if (kept == 0) {
        fz_drop_text(ctx, out);
        return nullptr;
    }
    return out;
}

void fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
               const float *color, float alpha, fz_color_params params)
{
    fz_text *part = visible_part(ctx, dev, text, ctm);
    if (!part)
        return;
    // The glyph copy is dropped whether or not the target throws.
    fz_try(ctx) fz_fill_text(ctx, reinterpret_cast<VisibleTextDevice *>(dev)->target, part, ctm, cs, color, alpha,
                             params);
    fz_always(ctx) fz_drop_text(ctx, part);
    fz_catch(ctx) fz_rethrow(ctx);
}

void stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                 fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    fz_text *part = visible_part(ctx, dev, text, ctm);
    if (!part)
        return;
    fz_try(ctx) fz_stroke_text(ctx, reinterpret_cast<VisibleTextDevice *>(dev)->target, part, stroke, ctm, cs,
                               color, alpha, params);
    fz_always(ctx) fz_drop_text(ctx, part);
    fz_catch(ctx) fz_rethrow(ctx);
}

void ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_text *part = visible_part(ctx, dev, text, ctm);
    if (!part)
        return;
    fz_try(ctx) fz_ignore_text(ctx, reinterpret_cast<VisibleTextDevice *>(dev)->target, part, ctm);
    fz_always(ctx) fz_drop_text(ctx, part);
    fz_catch(ctx) fz_rethrow(ctx);
}

fz_device *new_visible_text_device(fz_context *ctx, fz_device *target)
{
    auto *d = fz_new_derived_device(ctx, VisibleTextDevice);
    d->target = target;
    d->depth = 0;
    d->in_mask = 0;
    d->super.clip_path = clip_path;
    d->super.clip_stroke_path = clip_stroke_path;
    d->super.clip_text = clip_text;
    d->super.clip_stroke_text = clip_stroke_text;
    d->super.clip_image_mask = clip_image_mask;
    d->super.pop_clip = pop_clip;
    d->super.begin_mask = begin_mask;
    d->super.end_mask = end_mask;
    d->super.fill_text = fill_text;
    d->super.stroke_text = stroke_text;
    d->super.ignore_text = ignore_text;
    return &d->super;
}

fz_buffer *extract_text(fz_context *ctx, fz_document *doc, int number, int visible_only)
{
    fz_page *page = fz_load_page(ctx, doc, number);
    fz_stext_page *text = nullptr;
    fz_device *collect = nullptr;
    fz_device *filter = nullptr;
    fz_buffer *buf = nullptr;
    fz_var(text);
    fz_var(collect);
    fz_var(filter);
    fz_try(ctx)
    {
        text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
        collect = fz_new_stext_device(ctx, text, nullptr);
        // The filter forwards into collect, so it must be closed before collect.
        if (visible_only) {
            filter = new_visible_text_device(ctx, collect);
            fz_run_page(ctx, page, filter, fz_identity, nullptr);
            fz_close_device(ctx, filter);
        } else {
            fz_run_page(ctx, page, collect, fz_identity, nullptr);
        }
        fz_close_device(ctx, collect);
        buf = fz_new_buffer_from_stext_page(ctx, text);
    }
    fz_always(ctx)
    {
        // Devices are dropped before the page and text they refer to; dropping a null filter, when
        // visible_only is 0, does nothing.
        fz_drop_device(ctx, filter);
        fz_drop_device(ctx, collect);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return buf;
}

}  // namespace

std::string page_text(const Document &doc, int page, bool visible_only)
{
    fz_buffer *buf = nullptr;
    fz_document *d = doc.raw();
    const int visible = visible_only ? 1 : 0;
    // visible_only goes to extract_text as 1 or 0, and the text buffer comes back through buf.
    guard(doc.ctx(), [&](fz_context *c) { buf = extract_text(c, d, page, visible); });
    return Buffer(doc.ctx(), buf).str();
}

}  // namespace mu
