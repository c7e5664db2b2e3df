// The images a page's resources reach.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <vector>

namespace mu {

namespace {

// A growable C array for guarded code: grown with fz_realloc (which throws the
// MuPDF way), freed by its owner outside the guard.
template <typename T>
struct FzList {
    // The context the array is grown and freed on; a list is always built and destroyed with the
    // one context it was made with.
    fz_context *ctx = nullptr;
    T *items = nullptr;
    int len = 0;
    int cap = 0;

    explicit FzList(fz_context *c) : ctx(c) {}
    ~FzList() { fz_free(ctx, items); }
    FzList(const FzList &) = delete;
    FzList &operator=(const FzList &) = delete;
};

template <typename T>
void fz_list_push(fz_context *ctx, FzList<T> *list, const T &item)
{
    // Growth doubles from 16: pushes 1 to 16 share the first array, the 17th grows it to 32, the
    // 33rd to 64. cap is set only after fz_realloc_array returns, so a throw leaves items and cap
    // describing the old array, which the destructor frees.
    if (list->len == list->cap) {
        const int cap = list->cap ? list->cap * 2 : 16;
        list->items = fz_realloc_array(ctx, list->items, cap, T);
        list->cap = cap;
    }
    list->items[list->len++] = item;
}

// Depth starts at 0 on the page's resources and a form is entered only below this, so forms down
// to twelve levels deep are searched for images.
constexpr int kMaxFormDepth = 12;

// A linear search by object number, so an image named in several resource dictionaries is listed
// once, at the place it is first met.
bool listed(const FzList<PageImage> *list, int num)
{
    for (int i = 0; i < list->len; ++i)
        if (list->items[i].num == num)
            return true;
    return false;
}

// Each form is entered once, so a form whose resources reach itself, directly or through others,
// cannot recurse without end.
bool visited(const FzList<int> *forms, int num)
{
    for (int i = 0; i < forms->len; ++i)
        if (forms->items[i] == num)
            return true;
    return false;
}

// Images are appended in the order met, and a form's images come before those of later entries in
// the same dictionary.
void collect_images(fz_context *ctx, pdf_document *doc, pdf_obj *resources, FzList<PageImage> *out, FzList<int> *forms, int depth)
{
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
        pdf_obj *ref = pdf_dict_get_val(ctx, xobjects, i);
        // Direct objects are skipped, as they have no object number to identify or reload them by.
        if (!pdf_is_indirect(ctx, ref))
            continue;
        const int num = pdf_to_num(ctx, ref);
        pdf_obj *xobj = pdf_resolve_indirect(ctx, ref);
        pdf_obj *subtype = pdf_dict_get(ctx, xobj, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            if (listed(out, num))
                continue;
            PageImage image;
            image.num = num;
            image.width = pdf_dict_get_int(ctx, xobj, PDF_NAME(Width));
            image.height = pdf_dict_get_int(ctx, xobj, PDF_NAME(Height));
            image.has_smask = pdf_dict_get(ctx, xobj, PDF_NAME(SMask)) != nullptr;
            image.is_stencil = pdf_dict_get_bool(ctx, xobj, PDF_NAME(ImageMask)) != 0;
            // A Length of 0, or one missing or not a number, reads as 0 here, so the raw stream is
            // loaded and its stored byte count measured instead.
            const int64_t length = pdf_to_int64(ctx, pdf_dict_get(ctx, xobj, PDF_NAME(Length)));
            if (length > 0) {
                image.stored_size = static_cast<std::size_t>(length);
            } else {
                fz_buffer *raw = pdf_load_raw_stream_number(ctx, doc, num);
                image.stored_size = fz_buffer_storage(ctx, raw, nullptr);
                fz_drop_buffer(ctx, raw);
            }
            fz_list_push(ctx, out, image);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < kMaxFormDepth && !visited(forms, num)) {
            // The form is marked before its resources are walked, so a form it reaches that refers
            // back to it is not entered again.
            fz_list_push(ctx, forms, num);
            collect_images(ctx, doc, pdf_dict_get(ctx, xobj, PDF_NAME(Resources)), out, forms, depth + 1);
        }
    }
}

}  // namespace

// The lists live outside the guard, so their arrays are freed by their destructors even when the
// guard throws. Resources come from the inheritable lookup, so resources set on a parent Pages
// node count too.
std::vector<PageImage> list_page_images(const Document &doc, int page)
{
    pdf_document *pdf = doc.pdf();
    fz_context *ctx = doc.ctx();
    FzList<PageImage> images(ctx);
    FzList<int> forms(ctx);
    guard(ctx, [&](fz_context *c) {
        pdf_obj *page_obj = pdf_lookup_page_obj(c, pdf, page);
        collect_images(c, pdf, pdf_dict_get_inheritable(c, page_obj, PDF_NAME(Resources)), &images, &forms, 0);
    });
    return std::vector<PageImage>(images.items, images.items + images.len);
}

// Gives the stream's bytes still encoded, and only when Filter is the single name DCTDecode,
// JPXDecode or FlateDecode; a filter array, any other filter or no stream gives nullopt. The
// temporary reference is dropped whether or not loading throws.
std::optional<std::string> stored_image_bytes(const Document &doc, int num)
{
    pdf_document *pdf = doc.pdf();
    fz_buffer *raw = nullptr;
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *ref = pdf_new_indirect(c, pdf, num, 0);
        fz_try(c)
        {
            pdf_obj *filter = pdf_dict_get(c, ref, PDF_NAME(Filter));
            if (pdf_is_stream(c, ref) && (pdf_name_eq(c, filter, PDF_NAME(DCTDecode)) ||
                                          pdf_name_eq(c, filter, PDF_NAME(JPXDecode)) ||
                                          pdf_name_eq(c, filter, PDF_NAME(FlateDecode))))
                raw = pdf_load_raw_stream_number(c, pdf, num);
        }
        fz_always(c) pdf_drop_obj(c, ref);
        fz_catch(c) fz_rethrow(c);
    });
    if (!raw)
        return std::nullopt;
    unsigned char *data = nullptr;
    const std::size_t size = fz_buffer_storage(doc.ctx(), raw, &data);
    std::string bytes(reinterpret_cast<const char *>(data), size);
    fz_drop_buffer(doc.ctx(), raw);
    return bytes;
}

}  // namespace mu
