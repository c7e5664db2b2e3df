/*
 * Builds new PDF pages from clips of existing pages and makes them the only pages of a destination
 * document. Each source page becomes one form XObject, made once from its joined content streams
 * and its resources. The form is cached per source document and page in PageComposer::Impl, and
 * each placement draws it through a clip rectangle and a matrix written as page content. add_page,
 * add_upright_page and add_page_copy append page objects to Impl::pages; finish hangs them under a
 * fresh page tree and catalogue, after which every adding method throws. Impl holds one reference
 * per page and form and one graft map per foreign source, all released in its destructor.
 */
#include "mupdf/mupdf_compose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <deque>
#include <unordered_map>

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

// ---- plain geometry (no MuPDF types) ----

// Row-vector affine matrix as PDF and MuPDF use it: p' = p * M.
struct Affine {
    // Defaults to the identity, so a default-constructed Affine leaves points where they are.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// First m, then n.
Affine then(const Affine &m, const Affine &n)
{
    // Equals the matrix product m·n, since p·m·n = p·(m·n). Example: translate(1,0) then scale(2)
    // gives e = 1·2 = 2, so the origin lands on (2,0).
    return Affine{m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
                  m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

Affine translate(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }
Affine scale(double s) { return Affine{s, 0, 0, s, 0, 0}; }

// Rotation by a multiple of 90 degrees with exact entries (MuPDF's sense:
// positive turns clockwise in a y-down space).
Affine quarter_turns(int degrees)
{
    // The double modulo maps negative angles into 0..359, e.g. -90 becomes 270; any angle that is
    // not a multiple of 90 falls to the identity.
    switch (((degrees % 360) + 360) % 360) {
    case 90: return Affine{0, 1, -1, 0, 0, 0};
    case 180: return Affine{-1, 0, 0, -1, 0, 0};
    case 270: return Affine{0, -1, 1, 0, 0, 0};
    default: return Affine{};
    }
}

int normalized_angle(int angle)
{
    // Same wrap as quarter_turns; an angle such as 45 is rejected here so it can never silently
    // become the identity later.
    const int a = ((angle % 360) + 360) % 360;
    if (a % 90 != 0)
        throw MuError(FZ_ERROR_GENERIC, "page placement angle must be a multiple of 90 degrees");
    return a;
}

// A number as PDF content syntax accepts it: fixed point, trailing zeros dropped.
std::string num(double v)
{
    // Tiny magnitudes would print as 0.000000 or -0.000000; zeroing them first keeps the output
    // free of a negative zero.
    if (std::fabs(v) < 5e-7)
        v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s(buf);
    // %.6f always prints a decimal point, so this loop stops at it at the latest: 1.500000 becomes
    // 1.5, and 2.000000 becomes 2. after this loop and 2 after the next step.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// ---- MuPDF operations: C-style, POD locals only ----

Affine to_affine(fz_matrix m) { return Affine{m.a, m.b, m.c, m.d, m.e, m.f}; }
PageBox to_box(fz_rect r) { return PageBox{r.x0, r.y0, r.x1, r.y1}; }

fz_rect media_box_of(fz_context *ctx, pdf_obj *pageobj)
{
    // A missing or empty media box falls back to 612 x 792 points.
    fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(MediaBox)));
    if (fz_is_empty_rect(media))
        media = fz_make_rect(0, 0, 612, 792);
    return media;
}

// Appends the decoded content of one stream to buf.
void append_stream(fz_context *ctx, fz_buffer *buf, pdf_obj *stream)
{
    // Entries that are not streams are skipped without error, so a broken Contents entry yields an
    // empty part instead of a failure.
    if (!pdf_is_stream(ctx, stream))
        return;
    fz_buffer *part = pdf_load_stream(ctx, stream);
    fz_try(ctx)
    {
        fz_append_buffer(ctx, buf, part);
        fz_append_byte(ctx, buf, '\n');
    }
    // The loaded part is dropped on both paths, so a failed append does not leak it.
    fz_always(ctx) fz_drop_buffer(ctx, part);
    fz_catch(ctx) fz_rethrow(ctx);
}

// The page's resources for a form in dst: grafted from another document
// (map set), else shared (a direct dictionary is copied, its references kept).
pdf_obj *form_resources(fz_context *ctx, pdf_graft_map *map, pdf_document *dst, pdf_obj *resources)
{
    // A page without resources still gets an empty dictionary, so the form always has a /Resources
    // entry.
    if (!resources)
        return pdf_new_dict(ctx, dst, 0);
    // One graft map per source document copies each shared object (font, image) only once across
    // all forms taken from that document.
    if (map)
        return pdf_graft_mapped_object(ctx, map, resources);
    if (pdf_is_indirect(ctx, resources))
        return pdf_keep_obj(ctx, resources);
    // Each branch returns a reference the caller owns; make_page_form drops it once the form holds
    // it.
    return pdf_deep_copy_obj(ctx, resources);
}

// A form XObject in dst that draws the page as its own content does: BBox =
// media box, the page's resources, the content streams joined. map is null
// when src is dst.
pdf_obj *make_page_form(fz_context *ctx, pdf_graft_map *map, pdf_document *dst, pdf_document *src, int page,
                        fz_matrix *ctm)
{
    pdf_obj *pageobj = pdf_lookup_page_obj(ctx, src, page);
    const fz_rect media = media_box_of(ctx, pageobj);
    fz_rect shown;
    // ctm maps the page's user space to its displayed space (cropped, turned, origin top-left) and
    // is handed back to be stored with the form.
    pdf_page_obj_transform(ctx, pageobj, &shown, ctm);

    pdf_obj *contents = pdf_dict_get(ctx, pageobj, PDF_NAME(Contents));
    pdf_obj *resources = pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(Resources));
    fz_buffer *buf = nullptr;
    pdf_obj *res = nullptr;
    pdf_obj *form = nullptr;
    // fz_var keeps these values intact across the setjmp-based fz_try, because fz_always reads
    // them after a possible throw.
    fz_var(buf);
    fz_var(res);
    fz_try(ctx)
    {
        buf = fz_new_buffer(ctx, 1024);
        if (pdf_is_array(ctx, contents)) {
            const int n = pdf_array_len(ctx, contents);
            for (int i = 0; i < n; ++i)
                append_stream(ctx, buf, pdf_array_get(ctx, contents, i));
        } else {
            append_stream(ctx, buf, contents);
        }
        res = form_resources(ctx, map, dst, resources);
        // The identity matrix with a media-box BBox means the form draws in the page's own user
        // space, with anything outside the media box cut off.
        form = pdf_new_xobject(ctx, dst, media, fz_identity, res, buf);
    }
    fz_always(ctx)
    {
        // Only the local references are dropped here; the new form keeps its own references to its
        // resources and content.
        fz_drop_buffer(ctx, buf);
        pdf_drop_obj(ctx, res);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return form;
}

// A page object (not yet in any page tree) whose content is text and whose
// XObjects are forms[i] named names[i].
pdf_obj *new_page(fz_context *ctx, pdf_document *dst, fz_rect mediabox, const char *content, size_t length,
                  pdf_obj **forms, const char *const *names, int count)
{
    pdf_obj *res = nullptr;
    fz_buffer *buf = nullptr;
    pdf_obj *page = nullptr;
    fz_var(res);
    fz_var(buf);
    fz_var(page);
    fz_try(ctx)
    {
        res = pdf_new_dict(ctx, dst, 1);
        // forms and names are parallel arrays of length count; each form is entered into the
        // page's own XObject dictionary under its name.
        pdf_obj *xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), count);
        for (int i = 0; i < count; ++i)
            pdf_dict_puts(ctx, xobjects, names[i], forms[i]);
        // The content is copied, so the caller's string need only live through this call.
        buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(content), length);
        // The page object is created with rotation 0 but is not inserted into the page tree;
        // replace_page_tree does that in finish.
        page = pdf_add_page(ctx, dst, mediabox, 0, res, buf);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
        pdf_drop_obj(ctx, res);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return page;
}

// A new page object in dst with the page's own boxes, rotation, resources and
// contents (inherited keys made its own); map is null when src is dst.
pdf_obj *copy_page_object(fz_context *ctx, pdf_graft_map *map, pdf_document *dst, pdf_document *src, int page)
{
    // The first four keys are read through inheritance so the copy carries them itself once it
    // hangs under a new tree with no inheriting parents; the other six are taken only from the
    // page dictionary.
    static pdf_obj *const inherited[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                                         PDF_NAME(Resources)};
    static pdf_obj *const own[] = {PDF_NAME(Contents), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox),
                                   PDF_NAME(Group), PDF_NAME(UserUnit)};
    pdf_obj *pageobj = pdf_lookup_page_obj(ctx, src, page);
    pdf_obj *copy = pdf_add_new_dict(ctx, dst, 12);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, copy, PDF_NAME(Type), PDF_NAME(Page));
        // 10 is the 4 inherited keys followed by the 6 own keys, indexed as one sequence.
        for (int i = 0; i < 10; ++i) {
            pdf_obj *key = i < 4 ? inherited[i] : own[i - 4];
            pdf_obj *value = i < 4 ? pdf_dict_get_inheritable(ctx, pageobj, key) : pdf_dict_get(ctx, pageobj, key);
            if (!value)
                continue;
            // A foreign source's values are grafted into dst; within the same document the very
            // same objects are shared.
            if (map)
                pdf_dict_put_drop(ctx, copy, key, pdf_graft_mapped_object(ctx, map, value));
            else
                pdf_dict_put(ctx, copy, key, value);
        }
    }
    fz_catch(ctx)
    {
        // pdf_add_new_dict returned an owning reference, so it is released before the error
        // propagates.
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// Hangs a page under tree, named a page: one without /Type is no page to a
// reader that walks the tree by type (MuPDF's page map among them).
void add_kid(fz_context *ctx, pdf_obj *kids, pdf_obj *tree, pdf_obj *page)
{
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)))
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
    pdf_array_push(ctx, kids, page);
    // Setting Parent lets later inherited lookups on the page reach the new tree.
    pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
}

}  // namespace

// Puts pages under a new page tree and catalogue of dst; drops /Info and /ID.
void replace_page_tree(fz_context *ctx, pdf_document *dst, pdf_obj *const *pages, int count)
{
    pdf_obj *tree = nullptr;
    pdf_obj *root = nullptr;
    fz_var(tree);
    fz_var(root);
    fz_try(ctx)
    {
        // The local references to tree and root are dropped in fz_always; kids, the catalogue and
        // the trailer keep the objects alive.
        tree = pdf_add_new_dict(ctx, dst, 3);
        pdf_dict_put(ctx, tree, PDF_NAME(Type), PDF_NAME(Pages));
        // Count equals the number of kids because every kid is a leaf page.
        pdf_dict_put_int(ctx, tree, PDF_NAME(Count), count);
        pdf_obj *kids = pdf_dict_put_array(ctx, tree, PDF_NAME(Kids), count);
        for (int i = 0; i < count; ++i)
            add_kid(ctx, kids, tree, pages[i]);
        root = pdf_add_new_dict(ctx, dst, 2);
        pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Catalog));
        pdf_dict_put(ctx, root, PDF_NAME(Pages), tree);
        pdf_obj *trailer = pdf_trailer(ctx, dst);
        pdf_dict_put(ctx, trailer, PDF_NAME(Root), root);
        pdf_dict_del(ctx, trailer, PDF_NAME(Info));
        // The key of an encrypted document rests on its identifier.
        if (!dst->crypt)
            pdf_dict_del(ctx, trailer, PDF_NAME(ID));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, root);
        pdf_drop_obj(ctx, tree);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// ---- page geometry ----

PageGeometry page_geometry(const Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    fz_rect media{}, crop{}, shown{};
    fz_matrix ctm{};
    double rotation = 0;
    double user_unit = 1;
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *pageobj = pdf_lookup_page_obj(c, pdf, page);
        media = media_box_of(c, pageobj);
        crop = pdf_to_rect(c, pdf_dict_get_inheritable(c, pageobj, PDF_NAME(CropBox)));
        if (fz_is_empty_rect(crop))
            crop = media;
        // Whole numbers exactly (a float would round a large one).
        pdf_obj *rotate = pdf_dict_get_inheritable(c, pageobj, PDF_NAME(Rotate));
        // Integers are read as 64-bit values so a large whole rotation stays exact; other numbers
        // are read as reals.
        rotation = pdf_is_int(c, rotate) ? static_cast<double>(pdf_to_int64(c, rotate)) : pdf_to_real(c, rotate);
        pdf_obj *unit = pdf_dict_get(c, pageobj, PDF_NAME(UserUnit));
        if (pdf_is_number(c, unit))
            user_unit = pdf_to_real(c, unit);
        pdf_page_obj_transform(c, pageobj, &shown, &ctm);
        // shown is in the page's user space; transforming it by ctm yields the displayed box with
        // its origin at the top-left.
        shown = fz_transform_rect(shown, ctm);
    });
    return PageGeometry{to_box(media), to_box(crop), rotation, to_box(shown), user_unit};
}

// ---- composer ----

struct PageComposer::Impl {
    struct Form {
        pdf_obj *xobject = nullptr;
        Affine ctm;   // source user space -> displayed space
    };
    struct Source {
        pdf_document *doc = nullptr;
        pdf_graft_map *map = nullptr;
        std::unordered_map<int, Form> forms;
    };

    fz_context *ctx = nullptr;
    pdf_document *dst = nullptr;
    // A deque keeps references to existing elements valid across push_back, so a Source& returned
    // by source_for stays usable after more sources are added.
    std::deque<Source> sources;   // stable references
    // Holds one reference per composed page, released in the destructor even after finish has hung
    // the pages under the new tree.
    std::vector<pdf_obj *> pages;
    bool finished = false;

    ~Impl()
    {
        for (pdf_obj *page : pages)
            pdf_drop_obj(ctx, page);
        for (Source &s : sources) {
            for (auto &entry : s.forms)
                pdf_drop_obj(ctx, entry.second.xobject);
            pdf_drop_graft_map(ctx, s.map);
        }
    }

    Source &source_for(pdf_document *doc)
    {
        // Linear search over sources; the map stays null when doc is dst, so same-document pages
        // share objects instead of grafting them.
        for (Source &s : sources)
            if (s.doc == doc)
                return s;
        pdf_graft_map *map = nullptr;
        pdf_document *d = dst;
        if (doc != dst)
            guard(ctx, [&](fz_context *c) { map = pdf_new_graft_map(c, d); });
        sources.push_back(Source{doc, map, {}});
        return sources.back();
    }

    const Form &form_for(const Document &source, int page)
    {
        Source &s = source_for(source.pdf());
        // A page placed again, on this or any later composed page, reuses the one XObject already
        // made for it.
        if (auto it = s.forms.find(page); it != s.forms.end())
            return it->second;
        pdf_obj *xobject = nullptr;
        fz_matrix ctm{};
        pdf_graft_map *map = s.map;
        pdf_document *d = dst, *src = s.doc;
        guard(ctx, [&](fz_context *c) { xobject = make_page_form(c, map, d, src, page, &ctm); });
        // References into an unordered_map survive rehashing, so the returned Form stays valid as
        // more pages are cached.
        return s.forms.emplace(page, Form{xobject, to_affine(ctm)}).first->second;
    }
};

PageComposer::PageComposer(Document &destination) : impl_(std::make_unique<Impl>())
{
    impl_->ctx = destination.ctx();
    impl_->dst = destination.pdf();
}

PageComposer::~PageComposer() = default;

int PageComposer::add_page(double width, double height, const std::vector<Placement> &placements)
{
    if (impl_->finished)
        throw MuError(FZ_ERROR_GENERIC, "pages already finished");
    std::string content;
    std::vector<pdf_obj *> forms;
    std::vector<std::string> names;
    for (const Placement &p : placements) {
        const int angle = normalized_angle(p.angle);
        // A turned clip swaps width and height before it is fitted; example: a 100 x 200 clip at
        // 90 degrees fits as cw = 200, ch = 100.
        const bool sideways = angle == 90 || angle == 270;
        const double cw = sideways ? p.clip.height() : p.clip.width();
        const double ch = sideways ? p.clip.width() : p.clip.height();
        if (!(cw > 0 && ch > 0 && p.target.width() > 0 && p.target.height() > 0))
            throw MuError(FZ_ERROR_GENERIC, "empty page placement");
        const Impl::Form *made = nullptr;
        try {
            // MuPDF failures while making the form are rethrown with the index of the source page
            // that caused them.
            made = &impl_->form_for(*p.source, p.page);
        } catch (const MuError &e) {
            throw PlacementError(e, p.page);
        }
        const Impl::Form &form = *made;
        // Uniform scale fitting the turned clip inside the target; example: a 300 x 300 target
        // with cw = 200, ch = 100 gives s = min(1.5, 3) = 1.5.
        const double s = std::min(p.target.width() / cw, p.target.height() / ch);
        const double tx = (p.target.x0 + p.target.x1) / 2, ty = (p.target.y0 + p.target.y1) / 2;

        // The chain maps source user space to displayed space, centres the clip at the origin,
        // turns by -angle, scales, moves to the target centre, and flips y into the new page's
        // y-up space of the given height.
        Affine m = then(form.ctm, translate(-(p.clip.x0 + p.clip.x1) / 2, -(p.clip.y0 + p.clip.y1) / 2));
        m = then(m, quarter_turns(-angle));
        m = then(m, scale(s));
        m = then(m, translate(tx, ty));
        m = then(m, Affine{1, 0, 0, -1, 0, height});

        // The clip as it lands on the new page, in its user space.
        const double w = cw * s, h = ch * s;
        // Example: height 792, ty = 100, h = 150 gives y0 = 792 - 175 = 617.
        const double x0 = tx - w / 2, y0 = height - (ty + h / 2);

        // Names are numbered per page, Fm0 upward; a form placed twice on one page is listed under
        // two names.
        const std::string name = "Fm" + std::to_string(forms.size());
        // re W n sets the clip path without painting it; q and Q keep the clip and cm of one
        // placement from reaching the next.
        content += "q " + num(x0) + " " + num(y0) + " " + num(w) + " " + num(h) + " re W n " + num(m.a) + " " +
                   num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.e) + " " + num(m.f) + " cm /" + name +
                   " Do Q\n";
        forms.push_back(form.xobject);
        names.push_back(name);
    }

    std::vector<const char *> cnames;
    for (const std::string &n : names)
        cnames.push_back(n.c_str());
    const fz_rect mediabox = fz_make_rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    pdf_document *dst = impl_->dst;
    const char *text = content.c_str();
    const size_t length = content.size();
    pdf_obj **fdata = forms.data();
    const char *const *ndata = cnames.data();
    const int count = static_cast<int>(forms.size());
    pdf_obj *page = nullptr;
    // Reserving before the page exists means the push_back below cannot throw and strand the new
    // page's reference.
    impl_->pages.reserve(impl_->pages.size() + 1);
    guard(impl_->ctx, [&](fz_context *c) { page = new_page(c, dst, mediabox, text, length, fdata, ndata, count); });
    impl_->pages.push_back(page);
    return static_cast<int>(impl_->pages.size()) - 1;
}

void PageComposer::finish()
{
    if (impl_->finished)
        throw MuError(FZ_ERROR_GENERIC, "pages already finished");
    pdf_document *dst = impl_->dst;
    pdf_obj *const *pages = impl_->pages.data();
    const int count = static_cast<int>(impl_->pages.size());
    guard(impl_->ctx, [&](fz_context *c) { replace_page_tree(c, dst, pages, count); });
    // Set only after replace_page_tree succeeds, so a failed finish leaves the composer
    // unfinished.
    impl_->finished = true;
}

int PageComposer::add_upright_page(const Document &source, int page)
{
    const PageBox shown = page_geometry(source, page).displayed;
    // The displayed box moved to the origin serves as both clip and target, so the scale is 1 and
    // the page keeps its displayed size.
    const PageBox whole{0, 0, shown.width(), shown.height()};
    return add_page(shown.width(), shown.height(), {Placement{&source, page, whole, whole, 0}});
}

int PageComposer::add_page_copy(const Document &source, int page)
{
    if (impl_->finished)
        throw MuError(FZ_ERROR_GENERIC, "pages already finished");
    // The source is registered, and its graft map made, just as for placements, so copies and
    // forms from one document share grafted objects.
    Impl::Source &s = impl_->source_for(source.pdf());
    pdf_graft_map *map = s.map;
    pdf_document *dst = impl_->dst, *src = s.doc;
    pdf_obj *copy = nullptr;
    impl_->pages.reserve(impl_->pages.size() + 1);
    guard(impl_->ctx, [&](fz_context *c) { copy = copy_page_object(c, map, dst, src, page); });
    impl_->pages.push_back(copy);
    return static_cast<int>(impl_->pages.size()) - 1;
}

// ---- document information ----

void set_document_info(Document &doc, const std::vector<std::pair<std::string, std::string>> &entries)
{
    pdf_document *pdf = doc.pdf();
    for (const auto &[key, value] : entries) {
        const char *k = key.c_str();
        const char *v = value.c_str();
        // Each entry is written under its own guard, so entries before a failing one stay written.
        guard(doc.ctx(), [&](fz_context *c) {
            pdf_obj *trailer = pdf_trailer(c, pdf);
            pdf_obj *info = pdf_dict_get(c, trailer, PDF_NAME(Info));
            // A missing or non-dictionary /Info is replaced; pdf_dict_put_drop hands the trailer
            // the only reference, and info is then used as a borrowed pointer.
            if (!pdf_is_dict(c, info)) {
                info = pdf_add_new_dict(c, pdf, 8);
                pdf_dict_put_drop(c, trailer, PDF_NAME(Info), info);
            }
            // The name object is built from the caller's key and dropped on both paths of the put.
            pdf_obj *name = pdf_new_name(c, k);
            fz_try(c) pdf_dict_put_text_string(c, info, name, v);
            fz_always(c) pdf_drop_obj(c, name);
            fz_catch(c) fz_rethrow(c);
        });
    }
}

std::string metadata(const Document &doc, const char *key)
{
    char buf[1024] = {0};
    int n = -1;
    fz_document *d = doc.raw();
    guard(doc.ctx(), [&](fz_context *c) { n = fz_lookup_metadata(c, d, key, buf, sizeof buf); });
    // A negative result means the key is absent and gives an empty string; otherwise buf holds the
    // value written by fz_lookup_metadata.
    return n < 0 ? std::string() : std::string(buf);
}

}  // namespace mu
