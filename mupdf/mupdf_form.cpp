// The interactive form of a document whose pages were rebuilt, and what a
// form lists.

#include "mupdf/mupdf_pages.h"

#include "mupdf/mupdf_internal.h"

#include <string>
#include <vector>

namespace mu {

namespace {

constexpr int kMaxFieldDepth = 32;

// Plain data of the form rebuild (no destructors inside fz_try); each array
// is indexed by object number.
struct FormMarks {
    char *widget = nullptr;   // a widget on a page
    char *seen = nullptr;     // a field node looked at
    char *kept = nullptr;     // a field node that leads to a widget on a page
    int len = 0;
};

int mark_index(fz_context *ctx, const FormMarks *m, pdf_obj *ref)
{
    if (!pdf_is_indirect(ctx, ref))
        return -1;
    const int num = pdf_to_num(ctx, ref);
    return num > 0 && num < m->len ? num : -1;
}

bool is_widget(fz_context *ctx, pdf_obj *obj)
{
    return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

// A widget written straight into a page's /Annots becomes an object of its
// own, so that its field can be listed by reference.
void make_widgets_indirect(fz_context *ctx, pdf_document *doc)
{
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
        pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int k = 0; k < n; ++k) {
            pdf_obj *annot = pdf_array_get(ctx, annots, k);
            if (!pdf_is_indirect(ctx, annot) && pdf_is_dict(ctx, annot) && is_widget(ctx, annot))
                pdf_array_put_drop(ctx, annots, k, pdf_add_object(ctx, doc, annot));
        }
    }
}

// The top of a widget's field tree (the widget itself when it has no parent).
pdf_obj *field_root(fz_context *ctx, pdf_obj *widget)
{
    pdf_obj *node = widget;
    for (int depth = 0; depth < kMaxFieldDepth; ++depth) {
        pdf_obj *parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        if (!pdf_is_indirect(ctx, parent) || !pdf_is_dict(ctx, parent))
            break;
        node = parent;
    }
    return node;
}

// Marks the widgets on the pages and pushes onto fields, in page order, the
// root of each one's field tree, once.
void collect_roots(fz_context *ctx, pdf_document *doc, FormMarks *m, pdf_obj *fields)
{
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
        pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int k = 0; k < n; ++k) {
            pdf_obj *annot = pdf_array_get(ctx, annots, k);
            const int num = mark_index(ctx, m, annot);
            if (num < 0 || !is_widget(ctx, annot))
                continue;
            m->widget[num] = 1;
            pdf_obj *root = field_root(ctx, annot);
            const int root_num = mark_index(ctx, m, root);
            if (root_num > 0 && !m->seen[root_num]) {
                m->seen[root_num] = 1;
                pdf_array_push(ctx, fields, root);
            }
        }
    }
}

// Keeps in a field's /Kids only the branches that lead to a widget on a page;
// true when the field is such a widget or keeps a branch.
bool prune_field(fz_context *ctx, pdf_document *doc, FormMarks *m, pdf_obj *node, int depth)
{
    const int num = mark_index(ctx, m, node);
    if (num < 0 || depth > kMaxFieldDepth)
        return false;
    if (depth > 0 && m->seen[num])
        return m->kept[num] != 0;
    m->seen[num] = 1;
    bool keep = m->widget[num] != 0;
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (pdf_is_array(ctx, kids)) {
        const int n = pdf_array_len(ctx, kids);
        pdf_obj *left = pdf_new_array(ctx, doc, n);
        fz_try(ctx)
        {
            for (int i = 0; i < n; ++i) {
                pdf_obj *kid = pdf_array_get(ctx, kids, i);
                if (prune_field(ctx, doc, m, kid, depth + 1))
                    pdf_array_push(ctx, left, kid);
            }
            if (pdf_array_len(ctx, left) > 0) {
                pdf_dict_put(ctx, node, PDF_NAME(Kids), left);
                keep = true;
            } else {
                pdf_dict_del(ctx, node, PDF_NAME(Kids));
            }
        }
        fz_always(ctx) pdf_drop_obj(ctx, left);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    m->kept[num] = keep ? 1 : 0;
    return keep;
}

// The entries of a list of fields that were kept.
pdf_obj *kept_entries(fz_context *ctx, pdf_document *doc, const FormMarks *m, pdf_obj *list)
{
    const int n = pdf_array_len(ctx, list);
    pdf_obj *out = pdf_new_array(ctx, doc, n);
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            pdf_obj *entry = pdf_array_get(ctx, list, i);
            const int num = mark_index(ctx, m, entry);
            if (num > 0 && m->kept[num])
                pdf_array_push(ctx, out, entry);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

void install_form(fz_context *ctx, pdf_document *doc, const FormMarks *m, pdf_obj *fields)
{
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    if (pdf_array_len(ctx, fields) == 0) {
        pdf_dict_del(ctx, root, PDF_NAME(AcroForm));
        return;
    }
    pdf_obj *form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(ctx, form))
        form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 2);
    pdf_dict_put(ctx, form, PDF_NAME(Fields), fields);
    // An XFA form describes the fields of every page the document had.
    pdf_dict_del(ctx, form, PDF_NAME(XFA));
    pdf_obj *order = pdf_dict_gets(ctx, form, "CO");
    if (pdf_is_array(ctx, order))
        pdf_dict_puts_drop(ctx, form, "CO", kept_entries(ctx, doc, m, order));
}

void rebuild(fz_context *ctx, pdf_document *doc)
{
    FormMarks m;
    char *widget = nullptr, *seen = nullptr, *kept = nullptr;
    pdf_obj *fields = nullptr;
    fz_var(widget);
    fz_var(seen);
    fz_var(kept);
    fz_var(fields);
    // Page lookups by number stay linear in the page count.
    pdf_load_page_tree(ctx, doc);
    fz_try(ctx)
    {
        make_widgets_indirect(ctx, doc);
        const int len = pdf_xref_len(ctx, doc);
        widget = static_cast<char *>(fz_calloc(ctx, len, 1));
        seen = static_cast<char *>(fz_calloc(ctx, len, 1));
        kept = static_cast<char *>(fz_calloc(ctx, len, 1));
        m = FormMarks{widget, seen, kept, len};
        fields = pdf_new_array(ctx, doc, 8);
        collect_roots(ctx, doc, &m, fields);
        for (int i = 0; i < len; ++i)
            seen[i] = 0;
        const int n = pdf_array_len(ctx, fields);
        for (int i = 0; i < n; ++i)
            prune_field(ctx, doc, &m, pdf_array_get(ctx, fields, i), 0);
        install_form(ctx, doc, &m, fields);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, fields);
        fz_free(ctx, kept);
        fz_free(ctx, seen);
        fz_free(ctx, widget);
        pdf_drop_page_tree(ctx, doc);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// ---- summary ----

bool has_field_kids(fz_context *ctx, pdf_obj *field)
{
    pdf_obj *kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        if (pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(T)))
            return true;
    return false;
}

// Pushes the terminal fields under field (the field itself when it has no field kids).
void push_terminals(fz_context *ctx, pdf_obj *field, int depth, pdf_obj *out)
{
    if (depth > kMaxFieldDepth || !pdf_is_dict(ctx, field))
        return;
    if (!has_field_kids(ctx, field)) {
        pdf_array_push(ctx, out, field);
        return;
    }
    pdf_obj *kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        if (pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(T)))
            push_terminals(ctx, pdf_array_get(ctx, kids, i), depth + 1, out);
}

// A terminal field's widgets: itself, or its kids.
int count_widgets(fz_context *ctx, pdf_obj *field)
{
    if (is_widget(ctx, field))
        return 1;
    int count = 0;
    pdf_obj *kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        count += is_widget(ctx, pdf_array_get(ctx, kids, i)) ? 1 : 0;
    return count;
}

// A field's full name, or "".
std::string field_name(fz_context *ctx, pdf_obj *field)
{
    char *name = nullptr;
    guard(ctx, [&](fz_context *c) { name = pdf_field_name(c, field); });
    std::string out = name ? name : "";
    fz_free(ctx, name);
    return out;
}

// A list MuPDF made, dropped with its holder.
struct HeldObject {
    fz_context *ctx = nullptr;
    pdf_obj *obj = nullptr;
    ~HeldObject() { pdf_drop_obj(ctx, obj); }
};

}  // namespace

void rebuild_form(Document &doc)
{
    pdf_document *pdf = doc.pdf();
    if (pdf)
        guard(doc.ctx(), [&](fz_context *c) { rebuild(c, pdf); });
}

FormSummary form_summary(const Document &doc)
{
    FormSummary summary;
    pdf_document *pdf = doc.pdf();
    if (!pdf)
        return summary;
    fz_context *ctx = doc.ctx();
    HeldObject terminals{ctx};
    pdf_obj *form = nullptr, *fonts = nullptr, *order = nullptr;
    const char *appearance = nullptr;
    guard(ctx, [&](fz_context *c) {
        form = pdf_dict_getp(c, pdf_trailer(c, pdf), "Root/AcroForm");
        if (!pdf_is_dict(c, form))
            return;
        appearance = pdf_to_text_string(c, pdf_dict_get(c, form, PDF_NAME(DA)));
        fonts = pdf_dict_getp(c, form, "DR/Font");
        order = pdf_dict_gets(c, form, "CO");
        terminals.obj = pdf_new_array(c, pdf, 8);
        pdf_obj *fields = pdf_dict_get(c, form, PDF_NAME(Fields));
        for (int i = 0, n = pdf_array_len(c, fields); i < n; ++i)
            push_terminals(c, pdf_array_get(c, fields, i), 0, terminals.obj);
    });
    if (!terminals.obj)
        return summary;
    summary.present = true;
    summary.default_appearance = appearance ? appearance : "";
    int counts[3] = {0, 0, 0};
    guard(ctx, [&](fz_context *c) {
        counts[0] = pdf_array_len(c, terminals.obj);
        counts[1] = pdf_dict_len(c, fonts);
        counts[2] = pdf_array_len(c, order);
    });
    for (int i = 0; i < counts[0]; ++i) {
        pdf_obj *field = nullptr;
        int widgets = 0;
        guard(ctx, [&](fz_context *c) {
            field = pdf_array_get(c, terminals.obj, i);
            widgets = count_widgets(c, field);
        });
        summary.fields.push_back({field_name(ctx, field), widgets});
    }
    for (int i = 0; i < counts[1]; ++i) {
        const char *font = nullptr;
        guard(ctx, [&](fz_context *c) { font = pdf_to_name(c, pdf_dict_get_key(c, fonts, i)); });
        summary.fonts.emplace_back(font ? font : "");
    }
    for (int i = 0; i < counts[2]; ++i) {
        pdf_obj *field = nullptr;
        guard(ctx, [&](fz_context *c) { field = pdf_array_get(c, order, i); });
        summary.calculation_order.push_back(field_name(ctx, field));
    }
    return summary;
}

}  // namespace mu
