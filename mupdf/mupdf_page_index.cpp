// Finding pages: lookups by number in constant time (MuPDF finds page n by
// walking the page tree from its first kid, so a flat tree of thousands of
// pages costs a walk of thousands of kids for every page loaded), and the
// table of the pages' object numbers.

#include "mupdf/mupdf_page_index.h"

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

// Leaves under a /Pages node, or -1 when a /Count there differs from them (a
// lookup by number, which trusts /Count, would then find other pages than a
// walk). Only what MuPDF's own map walk accepts gets this far: typed nodes, no cycle.
int checked_leaves(fz_context *ctx, pdf_obj *node, int depth)
{
    if (depth > 64)
        return -1;
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    int leaves = 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj *kid = pdf_array_get(ctx, kids, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
            ++leaves;
            continue;
        }
        const int below = checked_leaves(ctx, kid, depth + 1);
        if (below < 0 || pdf_dict_get_int(ctx, kid, PDF_NAME(Count)) != below)
            return -1;
        leaves += below;
    }
    return leaves;
}

// True when the loaded map holds an object for every page the tree counts.
bool map_is_whole(fz_context *ctx, pdf_document *doc)
{
    const int count = pdf_count_pages(ctx, doc);
    if (doc->map_page_count != count || !doc->fwd_page_map)
        return false;
    for (int i = 0; i < count; ++i)
        if (doc->fwd_page_map[i] <= 0)
            return false;
    pdf_obj *root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    return checked_leaves(ctx, root, 0) == count;
}

void load_index(fz_context *ctx, pdf_document *doc, bool *loaded)
{
    fz_try(ctx)
    {
        // A /Count beyond the objects of the file is a broken tree, never a size to allocate.
        if (pdf_count_pages(ctx, doc) <= pdf_xref_len(ctx, doc)) {
            pdf_load_page_tree(ctx, doc);
            *loaded = true;
        }
        if (*loaded && !map_is_whole(ctx, doc)) {
            pdf_drop_page_tree(ctx, doc);
            *loaded = false;
        }
    }
    fz_catch(ctx)
    {
        if (*loaded)
            pdf_drop_page_tree(ctx, doc);
        *loaded = false;   // a tree the map cannot hold is walked as before
    }
}

}  // namespace

PageIndex::PageIndex(const Document &doc) : ctx_(doc.ctx())
{
    pdf_document *pdf = doc.pdf();
    if (!pdf)
        return;
    detail::assert_own_context(ctx_);
    bool loaded = false;
    bool *flag = &loaded;
    try {
        guard(ctx_, [&](fz_context *c) { load_index(c, pdf, flag); });
    } catch (const MuError &) {
        loaded = false;
    }
    if (loaded)
        doc_ = pdf;
}

PageIndex::~PageIndex()
{
    if (!doc_)
        return;
    try {
        guard(ctx_, [&](fz_context *c) { pdf_drop_page_tree(c, doc_); });
    } catch (const MuError &) {
        // dropping two arrays does not fail
    }
}

namespace {

// ---- object numbers of pages ----

int object_number(fz_context *ctx, pdf_obj *obj)
{
    const int num = pdf_to_num(ctx, obj);
    return num > 0 ? num : pdf_obj_parent_num(ctx, obj);
}

// The number of the object that is page (a reference, or the dictionary a
// lookup through the index gives); 0 for a page written inside its parent's
// list, which is no object of its own to share.
int own_object_number(fz_context *ctx, pdf_document *doc, pdf_obj *page)
{
    if (pdf_is_indirect(ctx, page))
        return pdf_to_num(ctx, page);
    const int num = pdf_obj_parent_num(ctx, page);
    if (num <= 0 || num >= pdf_xref_len(ctx, doc))
        return 0;
    return pdf_get_xref_entry(ctx, doc, num)->obj == page ? num : 0;
}

}  // namespace

PageTable::PageTable(const Document &doc)
{
    pdf_document *pdf = doc.pdf();
    fz_context *ctx = doc.ctx();
    const int count = doc.page_count();
    const PageIndex index(doc);
    int xref_len = 0;
    guard(ctx, [&](fz_context *c) { xref_len = pdf_xref_len(c, pdf); });
    // Grown page by page as the tree gives its pages, never sized by its count.
    page_of_num_.assign(static_cast<std::size_t>(xref_len), -1);
    for (int i = 0; i < count; ++i) {
        int num = 0;
        guard(ctx, [&](fz_context *c) { num = object_number(c, pdf_lookup_page_obj(c, pdf, i)); });
        page_num_.push_back(num);
        if (num > 0 && num < xref_len && page_of_num_[static_cast<std::size_t>(num)] < 0)
            page_of_num_[static_cast<std::size_t>(num)] = i;
    }
}

int PageTable::page_of(int num) const
{
    if (num <= 0 || num >= static_cast<int>(page_of_num_.size()))
        return -1;
    return page_of_num_[static_cast<std::size_t>(num)];
}

std::optional<std::pair<int, int>> repeated_page(const Document &doc)
{
    pdf_document *pdf = doc.pdf();
    const int count = doc.page_count();
    int xref_len = 0;
    guard(doc.ctx(), [&](fz_context *c) { xref_len = pdf_xref_len(c, pdf); });
    std::vector<int> page_of_num(static_cast<std::size_t>(xref_len), -1);
    for (int i = 0; i < count; ++i) {
        int num = 0;
        guard(doc.ctx(), [&](fz_context *c) { num = own_object_number(c, pdf, pdf_lookup_page_obj(c, pdf, i)); });
        if (num <= 0 || num >= xref_len)
            continue;
        int &first = page_of_num[static_cast<std::size_t>(num)];
        if (first >= 0)
            return std::make_pair(first, i);
        first = i;
    }
    return std::nullopt;
}

}  // namespace mu
