// A PDF's page list rebuilt in place from its own pages and appended ones.

#include "mupdf/mupdf_pages.h"

#include "mupdf/mupdf_internal.h"

#include <vector>

namespace mu {

namespace {

// Copies the inheritable attributes a page takes from its tree into the page itself.
void own_inherited(fz_context *ctx, pdf_obj *page)
{
    static pdf_obj *const keys[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
    for (pdf_obj *key : keys)
        if (!pdf_dict_get(ctx, page, key)) {
            pdf_obj *value = pdf_dict_get_inheritable(ctx, page, key);
            if (value)
                pdf_dict_put(ctx, page, key, value);
        }
}

// Plain data of the reference scrub (no destructors inside fz_try).
struct Scrub {
    const char *dropped = nullptr;   // by object number: a page or tree node left out
    char *seen = nullptr;
    int len = 0;
    pdf_obj **stack = nullptr;       // fz_malloc'd, grown as needed
    int depth = 0;
    int cap = 0;
};

bool is_dropped(fz_context *ctx, const Scrub *s, pdf_obj *ref)
{
    const int num = pdf_to_num(ctx, ref);
    return num > 0 && num < s->len && s->dropped[num];
}


// A reference that must become null: a dropped page or tree node, or an
// annotation that lives on a dropped page.
bool must_null(fz_context *ctx, const Scrub *s, pdf_obj *value)
{
    if (!pdf_is_indirect(ctx, value))
        return false;
    if (is_dropped(ctx, s, value))
        return true;
    pdf_obj *obj = pdf_resolve_indirect(ctx, value);
    if (!pdf_is_dict(ctx, obj))
        return false;
    // An annotation (its /Type is optional): a subtype and a rectangle.
    pdf_obj *owner = pdf_dict_get(ctx, obj, PDF_NAME(P));
    return pdf_is_indirect(ctx, owner) && is_dropped(ctx, s, owner) && pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) &&
           pdf_dict_get(ctx, obj, PDF_NAME(Rect));
}

void push(fz_context *ctx, Scrub *s, pdf_obj *value)
{
    if (pdf_is_indirect(ctx, value)) {
        const int num = pdf_to_num(ctx, value);
        if (num <= 0 || num >= s->len || s->seen[num])
            return;
        s->seen[num] = 1;
    }
    pdf_obj *obj = pdf_resolve_indirect(ctx, value);
    if (!pdf_is_dict(ctx, obj) && !pdf_is_array(ctx, obj))
        return;
    if (s->depth == s->cap) {
        const int cap = s->cap ? 2 * s->cap : 256;
        s->stack = static_cast<pdf_obj **>(fz_realloc(ctx, s->stack, sizeof(pdf_obj *) * cap));
        s->cap = cap;
    }
    s->stack[s->depth++] = obj;
}

void walk_references(fz_context *ctx, pdf_document *doc, Scrub *s)
{
    push(ctx, s, pdf_trailer(ctx, doc));
    while (s->depth > 0) {
        pdf_obj *obj = s->stack[--s->depth];
        if (pdf_is_dict(ctx, obj)) {
            const int n = pdf_dict_len(ctx, obj);
            for (int i = 0; i < n; ++i) {
                pdf_obj *value = pdf_dict_get_val(ctx, obj, i);
                if (must_null(ctx, s, value))
                    pdf_dict_put(ctx, obj, pdf_dict_get_key(ctx, obj, i), PDF_NULL);
                else
                    push(ctx, s, value);
            }
        } else {
            const int n = pdf_array_len(ctx, obj);
            for (int i = 0; i < n; ++i) {
                pdf_obj *value = pdf_array_get(ctx, obj, i);
                if (must_null(ctx, s, value))
                    pdf_array_put(ctx, obj, i, PDF_NULL);
                else
                    push(ctx, s, value);
            }
        }
    }
}

// Walks everything reachable from the trailer, nulling references that must go.
void scrub_references(fz_context *ctx, pdf_document *doc, Scrub *s)
{
    fz_try(ctx) walk_references(ctx, doc, s);
    fz_always(ctx)
    {
        fz_free(ctx, s->stack);
        s->stack = nullptr;
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Marks the tree nodes above a page.
void mark_tree_nodes(fz_context *ctx, pdf_obj *page, char *dropped, int len)
{
    for (pdf_obj *node = pdf_dict_get(ctx, page, PDF_NAME(Parent)); node;
         node = pdf_dict_get(ctx, node, PDF_NAME(Parent))) {
        const int num = pdf_to_num(ctx, node);
        if (num <= 0 || num >= len || dropped[num])
            return;
        dropped[num] = 1;
    }
}

// replace_page_tree, the form going along to the new catalogue.
void replace_page_tree_keeping_form(fz_context *ctx, pdf_document *doc, pdf_obj *const *pages, int count)
{
    pdf_obj *form = pdf_keep_obj(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm"));
    fz_try(ctx)
    {
        replace_page_tree(ctx, doc, pages, count);
        if (form)
            pdf_dict_putp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm", form);
    }
    fz_always(ctx) pdf_drop_obj(ctx, form);
    fz_catch(ctx) fz_rethrow(ctx);
}

// own_page_objects below node; a cycle, or a tree deeper than any page
// lookup goes, is left as it is.
void own_kids(fz_context *ctx, pdf_document *doc, pdf_obj *node, int depth)
{
    if (depth > 64 || pdf_mark_obj(ctx, node))
        return;
    fz_try(ctx)
    {
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
            pdf_obj *kid = pdf_array_get(ctx, kids, i);
            if (!pdf_is_indirect(ctx, kid) && pdf_is_dict(ctx, kid))
                pdf_array_put_drop(ctx, kids, i, pdf_add_object(ctx, doc, kid));
            kid = pdf_array_get(ctx, kids, i);
            if (pdf_dict_get(ctx, kid, PDF_NAME(Kids)))
                own_kids(ctx, doc, kid, depth + 1);
        }
    }
    fz_always(ctx) pdf_unmark_obj(ctx, node);
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void own_page_objects(Document &doc)
{
    pdf_document *pdf = doc.pdf();
    guard(doc.ctx(), [&](fz_context *c) { own_kids(c, pdf, pdf_dict_getp(c, pdf_trailer(c, pdf), "Root/Pages"), 0); });
}

struct PageListBuilder::State {
    Document *doc = nullptr;
    fz_context *ctx = nullptr;         // the document's, kept for the releases below
    std::vector<pdf_obj *> original;   // kept references
    std::vector<char> taken;
    std::vector<pdf_obj *> list;       // kept references, in order
    int tree_seen = 0;                 // pages of the current tree already looked at
    bool finished = false;

    ~State()
    {
        for (pdf_obj *o : original)
            pdf_drop_obj(ctx, o);
        for (pdf_obj *o : list)
            pdf_drop_obj(ctx, o);
    }

    pdf_obj *keep_page(int index)
    {
        pdf_document *pdf = doc->pdf();
        pdf_obj *page = nullptr;
        guard(doc->ctx(), [&](fz_context *c) { page = pdf_keep_obj(c, pdf_lookup_page_obj(c, pdf, index)); });
        return page;
    }
};

PageListBuilder::PageListBuilder(Document &doc) : s_(std::make_unique<State>())
{
    s_->doc = &doc;
    s_->ctx = doc.ctx();
    // Grown as the tree gives its pages, never sized by its count.
    const int n = doc.page_count();
    for (int i = 0; i < n; ++i) {
        s_->original.push_back(nullptr);
        s_->original.back() = s_->keep_page(i);
    }
    s_->taken.assign(s_->original.size(), 0);
    s_->tree_seen = n;
}

PageListBuilder::~PageListBuilder() = default;

int PageListBuilder::original_count() const { return static_cast<int>(s_->original.size()); }
int PageListBuilder::count() const { return static_cast<int>(s_->list.size()); }

bool PageListBuilder::take_original(int page)
{
    if (s_->finished)
        throw MuError(FZ_ERROR_GENERIC, "page list already finished");
    if (page < 0 || page >= original_count())
        throw MuError(FZ_ERROR_GENERIC, "page number out of range");
    if (s_->taken[static_cast<std::size_t>(page)])
        return false;
    s_->taken[static_cast<std::size_t>(page)] = 1;
    pdf_obj *obj = s_->original[static_cast<std::size_t>(page)];
    s_->list.reserve(s_->list.size() + 1);
    guard(s_->doc->ctx(), [&](fz_context *c) { own_inherited(c, obj); });
    s_->list.push_back(pdf_keep_obj(s_->ctx, obj));
    return true;
}

int PageListBuilder::take_appended()
{
    if (s_->finished)
        throw MuError(FZ_ERROR_GENERIC, "page list already finished");
    const int now = s_->doc->page_count();
    const int added = now - s_->tree_seen;
    for (int i = s_->tree_seen; i < now; ++i)
        s_->list.push_back(s_->keep_page(i));
    s_->tree_seen = now;
    return added;
}

void PageListBuilder::finish()
{
    if (s_->finished)
        throw MuError(FZ_ERROR_GENERIC, "page list already finished");
    fz_context *ctx = s_->doc->ctx();
    pdf_document *pdf = s_->doc->pdf();
    int len = 0;
    guard(ctx, [&](fz_context *c) { len = pdf_xref_len(c, pdf); });

    // Every page of the current tree and the tree itself, less the chosen pages.
    std::vector<char> dropped(static_cast<std::size_t>(len), 0);
    const int tree_pages = s_->doc->page_count();
    char *marks = dropped.data();
    guard(ctx, [&](fz_context *c) {
        pdf_obj *old_root = pdf_dict_get(c, pdf_trailer(c, pdf), PDF_NAME(Root));
        const int root_num = pdf_to_num(c, old_root);
        if (root_num > 0 && root_num < len)
            marks[root_num] = 1;
        for (int i = 0; i < tree_pages; ++i) {
            pdf_obj *page = pdf_lookup_page_obj(c, pdf, i);
            const int num = pdf_to_num(c, page);
            if (num > 0 && num < len)
                marks[num] = 1;
            mark_tree_nodes(c, page, marks, len);
        }
    });
    for (pdf_obj *page : s_->list) {
        const int num = pdf_to_num(ctx, page);
        if (num > 0 && num < len)
            dropped[static_cast<std::size_t>(num)] = 0;
    }

    pdf_obj *const *pages = s_->list.data();
    const int count = static_cast<int>(s_->list.size());
    guard(ctx, [&](fz_context *c) {
        replace_page_tree_keeping_form(c, pdf, pages, count);
        len = pdf_xref_len(c, pdf);
    });
    s_->finished = true;

    dropped.resize(static_cast<std::size_t>(len), 0);
    std::vector<char> seen(static_cast<std::size_t>(len), 0);
    Scrub scrub{dropped.data(), seen.data(), len, nullptr, 0, 0};
    Scrub *sp = &scrub;
    guard(ctx, [&](fz_context *c) { scrub_references(c, pdf, sp); });
    rebuild_form(*s_->doc);
}

}  // namespace mu
