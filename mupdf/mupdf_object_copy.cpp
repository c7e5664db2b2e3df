// The deep copy of objects between documents: each object once, pages and
// the page tree as the copy's rules say, widgets detached from their fields
// where asked.

#include "mupdf/mupdf_object_copy.h"

#include "mupdf/mupdf_page_index.h"

namespace mu {

namespace {

// Bounds the recursion through direct dictionaries and arrays only: a reference does not deepen
// it, since copy_ref queues the object instead of copying it. A 201-deep chain of nested arrays
// throws instead of recursing on.
constexpr int kMaxDirectDepth = 200;

pdf_obj *copy_ref(fz_context *ctx, CopyCtx *cc, pdf_obj *ref)
{
    const int num = pdf_to_num(ctx, ref);
    // Numbers that are zero, negative or beyond the map (sized from the source's xref length) give
    // null instead of indexing out of range.
    if (num <= 0 || num >= cc->map_len)
        return PDF_NULL;
    int mapped = cc->map[num];
    if (mapped > 0)
        return pdf_new_indirect(ctx, cc->dst, mapped, 0);
    if (mapped < 0)
        return PDF_NULL;
    if (cc->pages->page_of(num) >= 0) {
        if (!cc->link_pages) {
            cc->map[num] = -1;
            return PDF_NULL;
        }
        mapped = pdf_create_object(ctx, cc->dst);
        cc->map[num] = mapped;
        return pdf_new_indirect(ctx, cc->dst, mapped, 0);
    }
    pdf_obj *obj = pdf_resolve_indirect(ctx, ref);
    if (num == cc->catalog_num || pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Pages))) {
        cc->map[num] = -1;
        return PDF_NULL;
    }
    mapped = pdf_create_object(ctx, cc->dst);
    cc->map[num] = mapped;
    // The slot is set before the push, so each number is queued at most once and queue_len never
    // passes map_len, the queue's size.
    cc->queue[cc->queue_len++] = num;
    return pdf_new_indirect(ctx, cc->dst, mapped, 0);
}

// Copies each entry except the key skip (none when null); if copying a value throws, the
// half-built dictionary is dropped before rethrowing.
pdf_obj *copy_dict_except(fz_context *ctx, CopyCtx *cc, pdf_obj *obj, pdf_obj *skip, int depth)
{
    const int n = pdf_dict_len(ctx, obj);
    pdf_obj *copy = pdf_new_dict(ctx, cc->dst, n);
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            pdf_obj *key = pdf_dict_get_key(ctx, obj, i);
            if (skip && pdf_name_eq(ctx, key, skip))
                continue;
            pdf_dict_put_drop(ctx, copy, key, copy_value(ctx, cc, pdf_dict_get_val(ctx, obj, i), depth + 1));
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

}  // namespace

// References go through copy_ref without entering their bodies, which drain copies later.
// Dictionaries and arrays are rebuilt entry by entry at depth + 1.
pdf_obj *copy_value(fz_context *ctx, CopyCtx *cc, pdf_obj *obj, int depth)
{
    if (depth > kMaxDirectDepth)
        fz_throw(ctx, FZ_ERROR_GENERIC, "object nesting too deep");
    if (pdf_is_indirect(ctx, obj))
        return copy_ref(ctx, cc, obj);
    if (pdf_is_dict(ctx, obj))
        return copy_dict_except(ctx, cc, obj, nullptr, depth);
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        pdf_obj *copy = pdf_new_array(ctx, cc->dst, n);
        fz_try(ctx)
        {
            for (int i = 0; i < n; ++i)
                pdf_array_push_drop(ctx, copy, copy_value(ctx, cc, pdf_array_get(ctx, obj, i), depth + 1));
        }
        fz_catch(ctx)
        {
            pdf_drop_obj(ctx, copy);
            fz_rethrow(ctx);
        }
        return copy;
    }
    // Numbers, names, strings, booleans and null belong to no document.
    return pdf_keep_obj(ctx, obj);
}

namespace {

// Fills the number copy_ref reserved with the copied body; copying it may queue further objects
// for drain. A stream's raw, still-encoded bytes go over with the compressed flag set, so the
// copied /Filter still describes them and nothing is decoded or re-encoded. All four owned objects
// are dropped in fz_always, on success or failure.
void copy_body(fz_context *ctx, CopyCtx *cc, int num)
{
    const int mapped = cc->map[num];
    pdf_obj *obj = pdf_load_object(ctx, cc->src, num);
    pdf_obj *copy = nullptr;
    pdf_obj *ref = nullptr;
    fz_buffer *raw = nullptr;
    fz_var(copy);
    fz_var(ref);
    fz_var(raw);
    fz_try(ctx)
    {
        copy = copy_value(ctx, cc, obj, 0);
        // The body must be stored first: pdf_update_stream attaches the bytes to the object
        // already at mapped.
        pdf_update_object(ctx, cc->dst, mapped, copy);
        if (pdf_obj_num_is_stream(ctx, cc->src, num)) {
            raw = pdf_load_raw_stream_number(ctx, cc->src, num);
            ref = pdf_new_indirect(ctx, cc->dst, mapped, 0);
            pdf_update_stream(ctx, cc->dst, ref, raw, 1);
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, raw);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, copy);
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

// Copies the bodies (and raw streams) of every object queued so far.
void drain(fz_context *ctx, CopyCtx *cc)
{
    // Pops the last queued number first. The loop ends when no copied body queues more, after at
    // most map_len bodies, since each number is queued once.
    while (cc->queue_len > 0)
        copy_body(ctx, cc, cc->queue[--cc->queue_len]);
}

namespace {

// Field keys a widget inherits from its field tree.
pdf_obj *const *inherited_field_keys(int *count)
{
    static pdf_obj *const keys[] = {PDF_NAME(FT), PDF_NAME(Ff), PDF_NAME(V),      PDF_NAME(DV), PDF_NAME(DA),
                                    PDF_NAME(Q),  PDF_NAME(Opt), PDF_NAME(MaxLen), PDF_NAME(TU)};
    *count = static_cast<int>(sizeof keys / sizeof keys[0]);
    return keys;
}

// A widget copied without its field tree: it carries its inherited keys and
// its full field name itself.
pdf_obj *copy_detached_widget(fz_context *ctx, CopyCtx *cc, pdf_obj *ref)
{
    // Falls back to a plain copy when the number is out of range or already mapped (copied or
    // marked null), or when the object is not a widget with a /Parent.
    const int num = pdf_to_num(ctx, ref);
    if (num <= 0 || num >= cc->map_len || cc->map[num] != 0)
        return copy_value(ctx, cc, ref, 0);
    pdf_obj *widget = pdf_resolve_indirect(ctx, ref);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, widget, PDF_NAME(Subtype)), PDF_NAME(Widget)) ||
        !pdf_dict_get(ctx, widget, PDF_NAME(Parent)))
        return copy_value(ctx, cc, ref, 0);

    // Mapping before building the body makes any reference back to this widget from inside its own
    // entries resolve to mapped instead of copying it again.
    const int mapped = pdf_create_object(ctx, cc->dst);
    cc->map[num] = mapped;
    // Leaving out /Parent cuts the widget from its field tree; the keys it got through that tree
    // are then written onto it below.
    pdf_obj *copy = copy_dict_except(ctx, cc, widget, PDF_NAME(Parent), 0);
    char *name = nullptr;
    fz_var(name);
    fz_try(ctx)
    {
        int count = 0;
        pdf_obj *const *keys = inherited_field_keys(&count);
        for (int i = 0; i < count; ++i) {
            // Keys the widget holds itself came with copy_dict_except; only missing ones are
            // looked up along the parent chain.
            if (pdf_dict_get(ctx, widget, keys[i]))
                continue;
            pdf_obj *value = pdf_dict_get_inheritable(ctx, widget, keys[i]);
            if (value)
                pdf_dict_put_drop(ctx, copy, keys[i], copy_value(ctx, cc, value, 0));
        }
        name = pdf_field_name(ctx, widget);
        if (name && *name)
            pdf_dict_put_text_string(ctx, copy, PDF_NAME(T), name);
        pdf_update_object(ctx, cc->dst, mapped, copy);
    }
    fz_always(ctx)
    {
        fz_free(ctx, name);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    // The body was stored directly above, so unlike copy_ref nothing is queued.
    return pdf_new_indirect(ctx, cc->dst, mapped, 0);
}

// Only with detach_widgets and an array does each indirect entry pass through
// copy_detached_widget; otherwise the plain rules apply.
pdf_obj *copy_annots(fz_context *ctx, CopyCtx *cc, pdf_obj *annots)
{
    if (!cc->detach_widgets || !pdf_is_array(ctx, annots))
        return copy_value(ctx, cc, annots, 0);
    const int n = pdf_array_len(ctx, annots);
    pdf_obj *copy = pdf_new_array(ctx, cc->dst, n);
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            pdf_obj *item = pdf_array_get(ctx, annots, i);
            pdf_array_push_drop(ctx, copy,
                                pdf_is_indirect(ctx, item) ? copy_detached_widget(ctx, cc, item)
                                                           : copy_value(ctx, cc, item, 0));
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

}  // namespace

// Fills dst object dst_num with a copy of page src_page_obj and appends it.
void copy_page_into(fz_context *ctx, CopyCtx *cc, pdf_obj *src_page, int dst_num)
{
    // These keys are read through the parent chain so the copy carries what it inherited from
    // /Pages nodes, which copy_ref never copies. Keys in neither list (such as /Parent) are not
    // copied; pdf_insert_page links the page into dst's tree.
    static pdf_obj *const inheritable[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
                                           PDF_NAME(Rotate)};
    static pdf_obj *const own[] = {PDF_NAME(Contents), PDF_NAME(BleedBox), PDF_NAME(TrimBox),
                                   PDF_NAME(ArtBox),   PDF_NAME(UserUnit), PDF_NAME(Group)};
    pdf_obj *dict = pdf_new_dict(ctx, cc->dst, 12);
    pdf_obj *ref = nullptr;
    fz_var(ref);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj *key : inheritable) {
            pdf_obj *value = pdf_dict_get_inheritable(ctx, src_page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, copy_value(ctx, cc, value, 0));
        }
        for (pdf_obj *key : own) {
            pdf_obj *value = pdf_dict_get(ctx, src_page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, copy_value(ctx, cc, value, 0));
        }
        pdf_obj *annots = pdf_dict_get(ctx, src_page, PDF_NAME(Annots));
        if (annots)
            pdf_dict_put_drop(ctx, dict, PDF_NAME(Annots), copy_annots(ctx, cc, annots));
        pdf_update_object(ctx, cc->dst, dst_num, dict);
        // Every object the page references gets its body before the page joins the destination's
        // tree.
        drain(ctx, cc);
        ref = pdf_new_indirect(ctx, cc->dst, dst_num, 0);
        pdf_insert_page(ctx, cc->dst, -1, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Gives 0 when the trailer has no /Root; copy_ref rejects number 0 before comparing, so no object
// is then treated as the catalogue.
int catalog_number(fz_context *ctx, pdf_document *doc)
{
    // None of these calls throws.
    return pdf_to_num(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)));
}

}  // namespace mu
