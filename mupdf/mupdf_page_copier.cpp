// Copying pages between documents with their annotations, links and form
// fields, and the one-page measure made of such a copy.

#include "mupdf/mupdf_pages.h"

#include "mupdf/mupdf_object_copy.h"

#include <memory>
#include <utility>
#include <vector>

namespace mu {

// ---- PageCopier ----

struct PageCopier::State {
    const Document *src = nullptr;
    Document *dst = nullptr;
    Links links = Links::Detached;
    std::shared_ptr<const PageTable> table;
    std::vector<int> map;
    // Backing store for CopyCtx's queue, sized like map; drain leaves it empty after each copy.
    std::vector<int> queue;
    // Sized on first placement to the table's page count.
    std::vector<char> placed;   // per src page: its stand-in is filled
    int catalog_num = 0;

    // Grows the map to the source's current object count and returns the plain view.
    CopyCtx view()
    {
        // The xref length is read anew each call because the source may have grown. The map only
        // grows, so earlier mappings survive. The returned view points into map and queue, so it
        // is valid only until the next view() resizes them.
        int len = 0;
        pdf_document *pdf = src->pdf();
        guard(src->ctx(), [&](fz_context *c) { len = pdf_xref_len(c, pdf); });
        if (static_cast<int>(map.size()) < len)
            map.resize(static_cast<std::size_t>(len), 0);
        queue.resize(map.size());
        CopyCtx cc;
        cc.src = pdf;
        cc.dst = dst->pdf();
        cc.map = map.data();
        cc.map_len = static_cast<int>(map.size());
        cc.queue = queue.data();
        cc.pages = table.get();
        cc.catalog_num = catalog_num;
        cc.link_pages = links == Links::AllPages;
        cc.detach_widgets = links == Links::Detached;
        return cc;
    }

    // Marks src page as placed; a page is placed once.
    void place(int src_page)
    {
        if (placed.empty())
            placed.assign(static_cast<std::size_t>(table->count()), 0);
        if (placed[static_cast<std::size_t>(src_page)])
            throw MuError(FZ_ERROR_GENERIC, "page placed twice");
        placed[static_cast<std::size_t>(src_page)] = 1;
    }

    // The dst number that stands in for src page num (made when first needed).
    int stand_in(fz_context *ctx, int page_num)
    {
        // The slot may already be positive when a page copied earlier under AllPages referred to
        // this page; the page is then filled into that number, so the earlier link lands on it. A
        // -1 slot is replaced as well: references copied before stay null, later ones reach the
        // page.
        int &slot = map[static_cast<std::size_t>(page_num)];
        if (slot <= 0) {
            int made = 0;
            pdf_document *d = dst->pdf();
            guard(ctx, [&](fz_context *c) { made = pdf_create_object(c, d); });
            slot = made;
        }
        return slot;
    }
};

PageCopier::PageCopier(const Document &src, Document &dst, Links links, std::shared_ptr<const PageTable> table)
    : s_(std::make_unique<State>())
{
    s_->src = &src;
    s_->dst = &dst;
    s_->links = links;
    // Without a table, one is built from src.
    s_->table = table ? std::move(table) : std::make_shared<PageTable>(src);
    s_->catalog_num = catalog_number(src.ctx(), src.pdf());
}

PageCopier::~PageCopier() = default;

// Checks run before anything is written: range, map growth, object number, then place, which
// throws on a second placement. The copy runs under guard so MuPDF errors become exceptions, and
// the loaded page is dropped either way.
void PageCopier::append_page(int src_page)
{
    if (src_page < 0 || src_page >= s_->table->count())
        throw MuError(FZ_ERROR_GENERIC, "page number out of range");
    fz_context *ctx = s_->dst->ctx();
    CopyCtx cc = s_->view();
    const int page_num = s_->table->page_object(src_page);
    // Also keeps stand_in's index into map in range.
    if (page_num <= 0 || page_num >= cc.map_len)
        throw MuError(FZ_ERROR_GENERIC, "page object missing");
    s_->place(src_page);
    const int dst_num = s_->stand_in(ctx, page_num);
    pdf_document *src = cc.src;
    guard(ctx, [&](fz_context *c) {
        pdf_obj *page = pdf_load_object(c, src, page_num);
        fz_try(c) copy_page_into(c, &cc, page, dst_num);
        fz_always(c) pdf_drop_obj(c, page);
        fz_catch(c) fz_rethrow(c);
    });
}

// False for numbers out of range and before any page is placed, when placed is still empty.
bool PageCopier::has_placed(int src_page) const
{
    return src_page >= 0 && static_cast<std::size_t>(src_page) < s_->placed.size() &&
           s_->placed[static_cast<std::size_t>(src_page)] != 0;
}

void PageCopier::append_page_from(const Document &other, int other_page, int src_page)
{
    if (src_page < 0 || src_page >= s_->table->count())
        throw MuError(FZ_ERROR_GENERIC, "page number out of range");
    fz_context *ctx = s_->dst->ctx();
    // Called only to grow map so stand_in indexes it in range; the view itself is not used.
    s_->view();
    s_->place(src_page);
    const int dst_num = s_->stand_in(ctx, s_->table->page_object(src_page));

    // A one-off copier from other: its page lands on the stand-in of src_page.
    PageTable other_pages(other);
    if (other_page < 0 || other_page >= other_pages.count())
        throw MuError(FZ_ERROR_GENERIC, "page number out of range");
    pdf_document *opdf = other.pdf();
    int len = 0;
    guard(ctx, [&](fz_context *c) { len = pdf_xref_len(c, opdf); });
    std::vector<int> map(static_cast<std::size_t>(len), 0);
    std::vector<int> queue(static_cast<std::size_t>(len), 0);
    const int other_num = other_pages.page_object(other_page);
    if (other_num <= 0 || other_num >= len)
        throw MuError(FZ_ERROR_GENERIC, "page object missing");
    // Pre-mapping makes references back to the page from its own objects, such as an annotation's
    // /P, land on dst_num instead of becoming null.
    map[static_cast<std::size_t>(other_num)] = dst_num;
    CopyCtx cc;
    cc.src = opdf;
    cc.dst = s_->dst->pdf();
    cc.map = map.data();
    cc.map_len = len;
    cc.queue = queue.data();
    cc.pages = &other_pages;
    cc.catalog_num = catalog_number(ctx, opdf);
    // Widgets are always detached, since other's form is not copied; link_pages stays false, so
    // references to other's other pages become null.
    cc.detach_widgets = true;
    guard(ctx, [&](fz_context *c) {
        pdf_obj *page = pdf_load_object(c, opdf, other_num);
        fz_try(c) copy_page_into(c, &cc, page, dst_num);
        fz_always(c) pdf_drop_obj(c, page);
        fz_catch(c) fz_rethrow(c);
    });
}

namespace {

// The entries of a list of references that are copied already.
pdf_obj *copied_entries(fz_context *ctx, CopyCtx *cc, pdf_obj *list)
{
    const int n = pdf_array_len(ctx, list);
    pdf_obj *out = pdf_new_array(ctx, cc->dst, n);
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            const int num = pdf_to_num(ctx, pdf_array_get(ctx, list, i));
            if (num > 0 && num < cc->map_len && cc->map[num] > 0)
                pdf_array_push_drop(ctx, out, pdf_new_indirect(ctx, cc->dst, cc->map[num], 0));
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

void copy_parts(fz_context *ctx, CopyCtx *cc, bool all)
{
    pdf_obj *src_trailer = pdf_trailer(ctx, cc->src);
    pdf_obj *info = pdf_dict_get(ctx, src_trailer, PDF_NAME(Info));
    if (info)
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, cc->dst), PDF_NAME(Info), copy_value(ctx, cc, info, 0));
    drain(ctx, cc);
    if (!all)
        return;

    pdf_obj *src_root = pdf_dict_get(ctx, src_trailer, PDF_NAME(Root));
    pdf_obj *dst_root = pdf_dict_get(ctx, pdf_trailer(ctx, cc->dst), PDF_NAME(Root));
    static pdf_obj *const parts[] = {PDF_NAME(Outlines), PDF_NAME(Dests)};
    for (pdf_obj *key : parts) {
        pdf_obj *value = pdf_dict_get(ctx, src_root, key);
        if (value)
            pdf_dict_put_drop(ctx, dst_root, key, copy_value(ctx, cc, value, 0));
    }
    // Only the /Dests tree of /Names is copied, into a new /Names dictionary of the destination
    // catalogue.
    pdf_obj *named = pdf_dict_getp(ctx, src_root, "Names/Dests");
    if (named) {
        pdf_obj *names = pdf_dict_put_dict(ctx, dst_root, PDF_NAME(Names), 1);
        pdf_dict_put_drop(ctx, names, PDF_NAME(Dests), copy_value(ctx, cc, named, 0));
    }
    pdf_obj *form = pdf_dict_get(ctx, src_root, PDF_NAME(AcroForm));
    // A field counts as copied only if a copied widget's /Parent chain reached it, which happens
    // only when widgets keep their parents.
    if (pdf_is_dict(ctx, form)) {
        pdf_obj *copy = pdf_dict_put_dict(ctx, dst_root, PDF_NAME(AcroForm), 6);
        // Fields whose widgets went with a copied page; the others left with their pages.
        static const char *const field_lists[] = {"Fields", "CO"};
        for (const char *key : field_lists) {
            pdf_obj *list = pdf_dict_gets(ctx, form, key);
            if (pdf_is_array(ctx, list))
                pdf_dict_puts_drop(ctx, copy, key, copied_entries(ctx, cc, list));
        }
        static const char *const form_keys[] = {"NeedAppearances", "DA", "DR", "Q"};
        for (const char *key : form_keys) {
            pdf_obj *value = pdf_dict_gets(ctx, form, key);
            if (value)
                pdf_dict_puts_drop(ctx, copy, key, copy_value(ctx, cc, value, 0));
        }
    }
    // Copies the bodies that the outlines, destinations and form copies queued.
    drain(ctx, cc);
}

// A dictionary of owner under key that may be changed without touching
// anything else: made when missing, copied when shared by reference.
pdf_obj *own_dict(fz_context *ctx, pdf_obj *owner, pdf_obj *key)
{
    pdf_obj *stored = pdf_dict_get(ctx, owner, key);
    if (!pdf_is_dict(ctx, stored))
        return pdf_dict_put_dict(ctx, owner, key, 4);
    if (!pdf_is_indirect(ctx, stored))
        return stored;
    pdf_obj *copy = pdf_copy_dict(ctx, stored);
    pdf_dict_put_drop(ctx, owner, key, copy);
    return copy;
}

// Merges the source form's /DR resources into the destination's, name by name, never overwriting a
// name already there; /DA, /Q and /NeedAppearances are copied only when missing. On conflicts the
// earlier merged document wins. Nothing changes when either side lacks a form or catalogue.
void copy_form_defaults_into(fz_context *ctx, CopyCtx *cc)
{
    pdf_obj *src_form = pdf_dict_getp(ctx, pdf_trailer(ctx, cc->src), "Root/AcroForm");
    pdf_obj *dst_root = pdf_dict_get(ctx, pdf_trailer(ctx, cc->dst), PDF_NAME(Root));
    if (!pdf_is_dict(ctx, src_form) || !pdf_is_dict(ctx, dst_root))
        return;
    pdf_obj *form = pdf_dict_get(ctx, dst_root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(ctx, form))
        form = pdf_dict_put_dict(ctx, dst_root, PDF_NAME(AcroForm), 4);
    pdf_obj *src_resources = pdf_dict_get(ctx, src_form, PDF_NAME(DR));
    if (pdf_is_dict(ctx, src_resources)) {
        pdf_obj *resources = own_dict(ctx, form, PDF_NAME(DR));
        for (int i = 0, n = pdf_dict_len(ctx, src_resources); i < n; ++i) {
            pdf_obj *src_kind = pdf_dict_get_val(ctx, src_resources, i);
            if (!pdf_is_dict(ctx, src_kind))
                continue;
            pdf_obj *kind = own_dict(ctx, resources, pdf_dict_get_key(ctx, src_resources, i));
            for (int k = 0, m = pdf_dict_len(ctx, src_kind); k < m; ++k) {
                pdf_obj *name = pdf_dict_get_key(ctx, src_kind, k);
                if (!pdf_dict_get(ctx, kind, name))
                    pdf_dict_put_drop(ctx, kind, name, copy_value(ctx, cc, pdf_dict_get_val(ctx, src_kind, k), 0));
            }
        }
    }
    static const char *const defaults[] = {"DA", "Q", "NeedAppearances"};
    for (const char *key : defaults) {
        pdf_obj *value = pdf_dict_gets(ctx, src_form, key);
        if (value && !pdf_dict_gets(ctx, form, key))
            pdf_dict_puts_drop(ctx, form, key, copy_value(ctx, cc, value, 0));
    }
    // Copies the bodies of resources queued by the merge.
    drain(ctx, cc);
}

}  // namespace

void PageCopier::copy_form_defaults()
{
    // The view shares the page copies' map, so resources copied with pages reuse their numbers.
    CopyCtx cc = s_->view();
    guard(s_->dst->ctx(), [&](fz_context *c) { copy_form_defaults_into(c, &cc); });
}

void PageCopier::copy_document_parts()
{
    CopyCtx cc = s_->view();
    const bool all = s_->links == Links::AllPages;
    guard(s_->dst->ctx(), [&](fz_context *c) { copy_parts(c, &cc, all); });
}

// ---- measures ----

PdfWriteOptions page_measure_options()
{
    // Garbage level 4 with compression, so the measure counts merged, compressed objects.
    PdfWriteOptions opts;
    opts.garbage = 4;
    opts.compress = true;
    return opts;
}

// Detached, so widgets carry their inherited field values without the source form; references to
// other pages become null, and the new document holds only what the page reaches.
Document extract_page(const Document &doc, int page, const std::shared_ptr<const PageTable> &table)
{
    Document one = Document::new_pdf();
    PageCopier copier(doc, one, PageCopier::Links::Detached, table);
    copier.append_page(page);
    return one;
}

std::size_t measure_page(const Document &doc, int page, const std::shared_ptr<const PageTable> &table)
{
    Document one = extract_page(doc, page, table);
    // The bytes of the page written as a document of its own; objects it shares with other pages
    // are counted in full.
    return written_size(one, page_measure_options());
}

}  // namespace mu
