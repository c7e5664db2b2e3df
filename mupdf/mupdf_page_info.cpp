// Page facts of the MuPDF layer: content to preserve, signature widgets,
// annotations, rotation and mirroring.

#include "mupdf/mupdf_pages.h"

#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_internal.h"

#include <cstdio>
#include <cstring>

namespace mu {

namespace {

// Scans every text line of every text block and returns true at the first character above 32 that
// is neither a no-break space (0xA0) nor an ideographic space (0x3000), so a page holding only
// spaces and control characters counts as wordless.
bool stext_has_word(fz_stext_page *text)
{
    for (fz_stext_block *block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *line = block->u.t.first_line; line; line = line->next)
            for (fz_stext_char *ch = line->first_char; ch; ch = ch->next)
                if (ch->c > 32 && ch->c != 0xA0 && ch->c != 0x3000)
                    return true;
    }
    return false;
}

// FT is looked up inheritably, so a widget kid whose /FT sits on its parent field still counts as
// a signature widget.
bool is_signature_widget(fz_context *ctx, pdf_obj *annot)
{
    return pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)) &&
           pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, annot, PDF_NAME(FT)), PDF_NAME(Sig));
}

// Drops signature fields from a field list, depth first.
void prune_signature_fields(fz_context *ctx, pdf_obj *fields, int depth)
{
    // The depth cap of 32 stops a cyclic or very deep /Kids chain, and a missing list (not an
    // array) ends the walk.
    if (!pdf_is_array(ctx, fields) || depth > 32)
        return;
    // Walks backwards so that deleting entry i leaves the unvisited entries below it in place; for
    // [sig, B, sig] entries 2 and 0 go and B stays.
    for (int i = pdf_array_len(ctx, fields) - 1; i >= 0; --i) {
        pdf_obj *field = pdf_array_get(ctx, fields, i);
        // A signature field goes whole, with its kids, so its /Kids is not searched.
        if (pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT)), PDF_NAME(Sig))) {
            pdf_array_delete(ctx, fields, i);
            continue;
        }
        prune_signature_fields(ctx, pdf_dict_get(ctx, field, PDF_NAME(Kids)), depth + 1);
    }
}

}  // namespace

// True when the page has any annotation or widget; only otherwise is its text extracted and
// checked for a visible character.
bool page_has_content_to_preserve(const Document &doc, int page)
{
    bool found = false;
    fz_document *raw = doc.raw();
    guard(doc.ctx(), [&](fz_context *c) {
        fz_page *p = fz_load_page(c, raw, page);
        fz_stext_page *text = nullptr;
        // fz_var keeps text valid in the fz_always block after an error unwinds the fz_try.
        fz_var(text);
        fz_try(c)
        {
            pdf_page *pp = pdf_page_from_fz_page(c, p);
            // A page that is not a PDF page gives a null pp and goes straight to the text check.
            if (pp && (pdf_first_annot(c, pp) || pdf_first_widget(c, pp))) {
                found = true;
            } else {
                text = fz_new_stext_page_from_page(c, p, nullptr);
                found = stext_has_word(text);
            }
        }
        fz_always(c)
        {
            fz_drop_stext_page(c, text);
            fz_drop_page(c, p);
        }
        fz_catch(c) fz_rethrow(c);
    });
    return found;
}

bool has_signature_widget(const Document &doc)
{
    pdf_document *pdf = doc.pdf();
    bool found = false;
    guard(doc.ctx(), [&](fz_context *c) {
        const int count = pdf_count_pages(c, pdf);
        // Stops at the first signature widget found on any page.
        for (int i = 0; i < count && !found; ++i) {
            pdf_obj *annots = pdf_dict_get(c, pdf_lookup_page_obj(c, pdf, i), PDF_NAME(Annots));
            const int n = pdf_array_len(c, annots);
            for (int k = 0; k < n && !found; ++k)
                found = is_signature_widget(c, pdf_array_get(c, annots, k));
        }
    });
    return found;
}

// Removes signature widgets from each page's /Annots, prunes signature fields from /AcroForm
// /Fields, and deletes /SigFlags and the catalogue's /Perms; the count returned is only of widgets
// taken off pages.
int delete_signature_widgets(Document &doc)
{
    pdf_document *pdf = doc.pdf();
    int removed = 0;
    guard(doc.ctx(), [&](fz_context *c) {
        const int count = pdf_count_pages(c, pdf);
        for (int i = 0; i < count; ++i) {
            pdf_obj *annots = pdf_dict_get(c, pdf_lookup_page_obj(c, pdf, i), PDF_NAME(Annots));
            // Backwards, so a deletion does not shift the entries still to be checked.
            for (int k = pdf_array_len(c, annots) - 1; k >= 0; --k) {
                if (is_signature_widget(c, pdf_array_get(c, annots, k))) {
                    pdf_array_delete(c, annots, k);
                    ++removed;
                }
            }
        }
        pdf_obj *root = pdf_dict_get(c, pdf_trailer(c, pdf), PDF_NAME(Root));
        pdf_obj *form = pdf_dict_get(c, root, PDF_NAME(AcroForm));
        if (pdf_is_dict(c, form)) {
            prune_signature_fields(c, pdf_dict_get(c, form, PDF_NAME(Fields)), 0);
            pdf_dict_del(c, form, PDF_NAME(SigFlags));
        }
        pdf_dict_del(c, root, PDF_NAME(Perms));
    });
    return removed;
}

namespace {

// The page a link annotation's destination names, or -1.
int link_target(fz_context *ctx, pdf_document *doc, pdf_obj *annot)
{
    // A link's destination is taken from /Dest, or else from its action's /D; a name or string is
    // resolved through the document's named destinations, and a dictionary form through its own
    // /D.
    pdf_obj *dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    if (!dest)
        dest = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(A)), PDF_NAME(D));
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = pdf_lookup_dest(ctx, doc, dest);
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    pdf_obj *target = pdf_array_get(ctx, dest, 0);
    // Only a page dictionary as the first element names a page here; any other target gives -1.
    if (!pdf_is_dict(ctx, target))
        return -1;
    return pdf_lookup_page_number(ctx, doc, target);
}

// Filled inside guard: subtype, type and value point into the document, while name is the
// allocation pdf_field_name returns and must be freed by the caller.
struct AnnotText {
    const char *subtype;
    char *name;
    const char *type;
    const char *value;
    int link_page;
};

}  // namespace

std::vector<AnnotInfo> list_annotations(const Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    fz_context *ctx = doc.ctx();
    int count = 0;
    guard(ctx, [&](fz_context *c) {
        // The annotation count comes first; each annotation is then read in its own guard, which
        // looks up the page and /Annots again.
        count = pdf_array_len(c, pdf_dict_get(c, pdf_lookup_page_obj(c, pdf, page), PDF_NAME(Annots)));
    });
    std::vector<AnnotInfo> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        AnnotText text{};
        guard(ctx, [&](fz_context *c) {
            pdf_obj *annot = pdf_array_get(c, pdf_dict_get(c, pdf_lookup_page_obj(c, pdf, page), PDF_NAME(Annots)), i);
            text.subtype = pdf_to_name(c, pdf_dict_get(c, annot, PDF_NAME(Subtype)));
            text.link_page = link_target(c, pdf, annot);
            if (pdf_name_eq(c, pdf_dict_get(c, annot, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
                text.type = pdf_to_name(c, pdf_dict_get_inheritable(c, annot, PDF_NAME(FT)));
                text.value = pdf_to_text_string(c, pdf_dict_get_inheritable(c, annot, PDF_NAME(V)));
                text.name = pdf_field_name(c, annot);
            }
        });
        AnnotInfo &info = out[static_cast<std::size_t>(i)];
        // Null strings become empty, so an annotation that is not a widget has an empty field
        // type, value and name.
        info.subtype = text.subtype ? text.subtype : "";
        info.field_type = text.type ? text.type : "";
        info.field_value = text.value ? text.value : "";
        info.link_page = text.link_page;
        if (text.name) {
            info.field_name = text.name;
            // Freed here since pdf_field_name hands ownership of its string to the caller.
            fz_free(ctx, text.name);
        }
    }
    return out;
}

int page_rotation(const Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    int rotate = 0;
    guard(doc.ctx(), [&](fz_context *c) {
        // Rotate is inherited from the tree when the page lacks it, 0 when absent anywhere, and
        // returned as stored, e.g. 450 or -90 unnormalized.
        rotate = pdf_to_int(c, pdf_dict_get_inheritable(c, pdf_lookup_page_obj(c, pdf, page), PDF_NAME(Rotate)));
    });
    return rotate;
}

void set_page_rotation(Document &doc, int page, int rotate)
{
    pdf_document *pdf = doc.pdf();
    guard(doc.ctx(), [&](fz_context *c) {
        // Written on the page itself, so it overrides any inherited value; the number is stored as
        // given.
        pdf_dict_put_int(c, pdf_lookup_page_obj(c, pdf, page), PDF_NAME(Rotate), rotate);
    });
}

namespace {

// A content stream of its own holding text.
pdf_obj *new_content_stream(fz_context *c, pdf_document *pdf, const char *text)
{
    // The text is copied into a buffer that becomes a new stream object; the buffer is dropped
    // whether or not pdf_add_stream succeeds.
    fz_buffer *buf = fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char *>(text), strlen(text));
    pdf_obj *stream = nullptr;
    fz_try(c) stream = pdf_add_stream(c, pdf, buf, nullptr, 0);
    fz_always(c) fz_drop_buffer(c, buf);
    fz_catch(c) fz_rethrow(c);
    return stream;
}

// Puts the page's contents between a "q <m> cm" stream and a "Q" stream.
void wrap_page_contents(fz_context *c, pdf_document *pdf, pdf_obj *pageobj, const char *head)
{
    // Builds [head, old contents..., Q] whether /Contents is one stream, an array or missing; head
    // must open a q for the closing Q to balance.
    pdf_obj *contents = pdf_dict_get(c, pageobj, PDF_NAME(Contents));
    pdf_obj *array = pdf_new_array(c, pdf, 3);
    fz_try(c)
    {
        pdf_array_push_drop(c, array, new_content_stream(c, pdf, head));
        if (pdf_is_array(c, contents)) {
            const int n = pdf_array_len(c, contents);
            for (int i = 0; i < n; ++i)
                pdf_array_push(c, array, pdf_array_get(c, contents, i));
        } else if (contents) {
            pdf_array_push(c, array, contents);
        }
        pdf_array_push_drop(c, array, new_content_stream(c, pdf, "\nQ\n"));
        pdf_dict_put(c, pageobj, PDF_NAME(Contents), array);
    }
    // pdf_dict_put took its own reference, so the builder's reference to the array is released
    // here on every path.
    fz_always(c) pdf_drop_obj(c, array);
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

namespace {

bool same_object(fz_context *c, pdf_obj *a, pdf_obj *b)
{
    // Two references match by object number; otherwise the resolved objects must be the same
    // object.
    if (pdf_is_indirect(c, a) && pdf_is_indirect(c, b))
        return pdf_to_num(c, a) == pdf_to_num(c, b);
    return pdf_resolve_indirect(c, a) == pdf_resolve_indirect(c, b);
}

bool listed(fz_context *c, pdf_obj *list, pdf_obj *obj)
{
    for (int i = 0, n = pdf_array_len(c, list); i < n; ++i)
        if (same_object(c, pdf_array_get(c, list, i), obj))
            return true;
    return false;
}

// Places the annotation's appearance in the page's space under a new name of
// xobjects, drawn by ops; false for one a viewer does not show.
bool draw_annotation(fz_context *c, pdf_annot *annot, pdf_obj *xobjects, fz_buffer *ops, int *next_name)
{
    // Hidden or no-view annotations are left undrawn and so stay on the page.
    if (pdf_annot_flags(c, annot) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW))
        return false;
    pdf_obj *ap = pdf_annot_ap(c, annot);
    // An annotation without an appearance stream is not drawn and is therefore not removed.
    if (!pdf_is_stream(c, ap))
        return false;
    // Marked as a form XObject so that the Do operator below can paint it.
    pdf_dict_put(c, ap, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(c, ap, PDF_NAME(Subtype), PDF_NAME(Form));
    char name[32];
    // The counter, shared by all annotations of the page, skips names already used: if VmAnnot0
    // exists, the first appearance becomes VmAnnot1.
    do
        std::snprintf(name, sizeof name, "VmAnnot%d", (*next_name)++);
    while (pdf_dict_gets(c, xobjects, name));
    pdf_dict_puts(c, xobjects, name, ap);
    // The annotation transform places the appearance's bounding box on the annotation's rectangle
    // in page space.
    const fz_matrix m = pdf_annot_transform(c, annot);
    fz_append_printf(c, ops, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
    return true;
}

// Takes off the page the annotations drawn, and the pop-ups that belong to them.
void remove_drawn(fz_context *c, pdf_obj *pageobj, pdf_obj *drawn)
{
    pdf_obj *annots = pdf_dict_get(c, pageobj, PDF_NAME(Annots));
    for (int k = pdf_array_len(c, annots) - 1; k >= 0; --k) {
        pdf_obj *annot = pdf_array_get(c, annots, k);
        // A pop-up goes with its /Parent when that parent was drawn.
        const bool popup = pdf_name_eq(c, pdf_dict_get(c, annot, PDF_NAME(Subtype)), PDF_NAME(Popup));
        if (listed(c, drawn, annot) || (popup && listed(c, drawn, pdf_dict_get(c, annot, PDF_NAME(Parent)))))
            pdf_array_delete(c, annots, k);
    }
}

int flatten_page_annotations(fz_context *c, pdf_document *pdf, int number)
{
    pdf_page *page = pdf_load_page(c, pdf, number);
    fz_buffer *ops = nullptr;
    pdf_obj *drawn = nullptr;
    int count = 0;
    fz_var(ops);
    fz_var(drawn);
    fz_var(count);
    fz_try(c)
    {
        pdf_obj *pageobj = page->obj;
        // Inherited resources are copied onto the page first, so that the XObject added below
        // lands in the page's own dictionary rather than a parent shared with other pages.
        pdf_flatten_inheritable_page_items(c, pageobj);
        pdf_obj *resources = pdf_dict_get(c, pageobj, PDF_NAME(Resources));
        if (!pdf_is_dict(c, resources))
            resources = pdf_dict_put_dict(c, pageobj, PDF_NAME(Resources), 2);
        pdf_obj *xobjects = pdf_dict_get(c, resources, PDF_NAME(XObject));
        if (!pdf_is_dict(c, xobjects))
            xobjects = pdf_dict_put_dict(c, resources, PDF_NAME(XObject), 4);
        ops = fz_new_buffer(c, 256);
        drawn = pdf_new_array(c, pdf, 8);
        int next_name = 0;
        // In the order MuPDF draws them: annotations, then form widgets.
        for (pdf_annot *a = pdf_first_annot(c, page); a; a = pdf_next_annot(c, a))
            if (draw_annotation(c, a, xobjects, ops, &next_name))
                pdf_array_push(c, drawn, pdf_annot_obj(c, a));
        for (pdf_annot *w = pdf_first_widget(c, page); w; w = pdf_next_widget(c, w))
            if (draw_annotation(c, w, xobjects, ops, &next_name))
                pdf_array_push(c, drawn, pdf_annot_obj(c, w));
        count = pdf_array_len(c, drawn);
        if (count > 0) {
            // The page's own drawing closed off, so that the appearances stand in the page's space.
            wrap_page_contents(c, pdf, pageobj, "q\n");
            pdf_obj *stream = pdf_add_stream(c, pdf, ops, nullptr, 0);
            // After wrapping, /Contents is an array, so the appearances' stream is appended behind
            // the closing Q.
            pdf_array_push_drop(c, pdf_dict_get(c, pageobj, PDF_NAME(Contents)), stream);
            // Annotations leave /Annots only once their appearance is in the page's content.
            remove_drawn(c, pageobj, drawn);
        }
    }
    fz_always(c)
    {
        pdf_drop_obj(c, drawn);
        fz_drop_buffer(c, ops);
        // The page is released on every path, and an error is then rethrown to guard.
        fz_drop_page(c, &page->super);
    }
    fz_catch(c) fz_rethrow(c);
    return count;
}

}  // namespace

int flatten_annotations(Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    int count = 0;
    guard(doc.ctx(), [&](fz_context *c) { count = flatten_page_annotations(c, pdf, page); });
    return count;
}

void mirror_page_content(Document &doc, int page, bool left_right, bool top_bottom)
{
    // With neither flip there is nothing to wrap.
    if (!left_right && !top_bottom)
        return;
    const PageBox box = page_geometry(doc, page).crop_box;
    const double a = left_right ? -1 : 1, d = top_bottom ? -1 : 1;
    // The matrix maps x to x0+x1-x, so the crop box maps onto itself: with x0=0 and x1=612, x=100
    // goes to 512; y works the same.
    const double e = left_right ? box.x0 + box.x1 : 0, f = top_bottom ? box.y0 + box.y1 : 0;
    char head[160];
    std::snprintf(head, sizeof head, "q %g 0 0 %g %.4f %.4f cm\n", a, d, e, f);
    pdf_document *pdf = doc.pdf();
    // head opens with q, which the Q that wrap_page_contents appends closes.
    guard(doc.ctx(), [&](fz_context *c) { wrap_page_contents(c, pdf, pdf_lookup_page_obj(c, pdf, page), head); });
}

}  // namespace mu
