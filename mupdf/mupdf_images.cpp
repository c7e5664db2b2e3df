/*
 * Lists the image XObjects a PDF page uses, finds the matrix each is first drawn with, and loads
 * and decodes images into grey or RGB pixmaps without alpha. It also rewrites image streams as
 * JPEG, turns image files into PDFs, appends pages that each show one image, and detects pages
 * that are nothing but one plain JPEG filling the page. Finding and detecting both run a page
 * through small custom devices whose callbacks record what is drawn and set the cookie's abort
 * flag once the answer is known. MuPDF calls run inside guard, and fz_try/fz_always blocks release
 * every page, device, image and buffer whether or not a call throws.
 */
#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace mu {

namespace {

// A growable C array for guarded code: grown with fz_realloc (which throws the
// MuPDF way), freed by its owner outside the guard.
template <typename T>
struct FzList {
    // The destructor frees items through this context, so the context must outlive the list.
    fz_context *ctx = nullptr;
    T *items = nullptr;
    int len = 0;
    int cap = 0;

    explicit FzList(fz_context *c) : ctx(c) {}
    ~FzList() { fz_free(ctx, items); }
    // Copying is deleted because two copies would free the same items array.
    FzList(const FzList &) = delete;
    FzList &operator=(const FzList &) = delete;
};

template <typename T>
void fz_list_push(fz_context *ctx, FzList<T> *list, const T &item)
{
    // Capacity doubles from 16 (0, 16, 32, 64, ...). If fz_realloc_array throws, items and cap are
    // left as they were, so the destructor still frees the old array.
    if (list->len == list->cap) {
        const int cap = list->cap ? list->cap * 2 : 16;
        list->items = fz_realloc_array(ctx, list->items, cap, T);
        list->cap = cap;
    }
    list->items[list->len++] = item;
}

// Caps how many Form XObjects deep collect_images descends below the page's own resources.
constexpr int kMaxFormDepth = 12;

// Linear scan by object number, so an image named in several resource dictionaries is listed only
// once.
bool listed(const FzList<PageImage> *list, int num)
{
    for (int i = 0; i < list->len; ++i)
        if (list->items[i].num == num)
            return true;
    return false;
}

// Forms already searched; this stops self-referencing forms from recursing and skips forms reached
// a second time.
bool visited(const FzList<int> *forms, int num)
{
    for (int i = 0; i < forms->len; ++i)
        if (forms->items[i] == num)
            return true;
    return false;
}

// Walks the XObject dictionary of resources in order, appending new images to out and descending
// depth-first into forms. A resources object with no XObject entry gives n = 0 and adds nothing.
void collect_images(fz_context *ctx, pdf_document *doc, pdf_obj *resources, FzList<PageImage> *out, FzList<int> *forms, int depth)
{
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
        pdf_obj *ref = pdf_dict_get_val(ctx, xobjects, i);
        // Direct objects are skipped because they carry no object number to identify the image by.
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
            // Length is the encoded stream size. When it is missing or not positive, the raw
            // (still encoded) stream is loaded and measured instead, so stored_size is always a
            // size in encoded bytes.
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
            fz_list_push(ctx, forms, num);
            collect_images(ctx, doc, pdf_dict_get(ctx, xobj, PDF_NAME(Resources)), out, forms, depth + 1);
        }
    }
}

}  // namespace

// Returns each image of the page once, in the order the depth-first walk first meets it. The
// page's Resources may be inherited from an ancestor in the page tree. The forms list is shared
// across the whole walk.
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
    // The copy happens after the guard, and the FzList destructors free both arrays when the
    // function returns.
    return std::vector<PageImage>(images.items, images.items + images.len);
}

// ---- where images are drawn ----

double ImagePlacement::width() const { return std::hypot(a, b); }
// The matrix maps the image's unit square. (a, b) is where its x edge goes and (c, d) its y edge,
// so a 90-degree turn with a = 0, b = 200 still gives width 200.
double ImagePlacement::height() const { return std::hypot(c, d); }

namespace {

// Device state for find_image_placements. super must stay first so that the fz_device pointer
// MuPDF passes back can be cast to this type. Every array is owned by the caller and indexed by
// the position in the request.
struct PlacementDevice {
    fz_device super;
    fz_image **images;
    int *dims;           // width, height per image, for images the store handed out anew
    // Number of entries in images, dims, found and ctms.
    int count;
    int *found;
    fz_matrix *ctms;
    // Images still unmatched; reaching zero aborts the run.
    int remaining;
    fz_cookie *cookie;
};

// Matches by pointer first, then falls back to the first unmatched entry whose dictionary size
// equals the drawn image's size. For example, with two 100x50 images both reloaded, the first
// 100x50 draw goes to the first unmatched entry.
void note_image(fz_device *dev, fz_image *image, fz_matrix ctm)
{
    auto *d = reinterpret_cast<PlacementDevice *>(dev);
    int hit = -1;
    for (int i = 0; i < d->count && hit < 0; ++i)
        if (d->images[i] == image)
            hit = i;
    // The same object loaded again (the store let it go): match by size.
    for (int i = 0; i < d->count && hit < 0; ++i)
        if (!d->found[i] && d->dims[2 * i] == image->w && d->dims[2 * i + 1] == image->h)
            hit = i;
    // Only the first drawing of each image is recorded; later draws of the same image are ignored.
    if (hit < 0 || d->found[hit])
        return;
    d->found[hit] = 1;
    d->ctms[hit] = ctm;
    if (--d->remaining == 0)
        d->cookie->abort = 1;
}

// Filled images, stencil masks and image-mask clips all count as placements. No other drawing
// callback is set on this device.
void placement_fill_image(fz_context *, fz_device *dev, fz_image *image, fz_matrix ctm, float, fz_color_params)
{
    note_image(dev, image, ctm);
}

void placement_fill_image_mask(fz_context *, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *,
                               const float *, float, fz_color_params)
{
    note_image(dev, image, ctm);
}

void placement_clip_image_mask(fz_context *, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect)
{
    note_image(dev, image, ctm);
}

// Watches a page's drawing for one image and nothing else.
struct SoleImageDevice {
    fz_device super;
    fz_image *image;     // kept
    // Matrix the single image was drawn with, valid only when images == 1.
    fz_matrix ctm;
    // Counts fill_image calls; anything above 1 disqualifies the page.
    int images;
    // Set by sole_other for any mark that is not the single opaque image.
    int other;
    fz_rect clip;        // what the clips leave of the page
    fz_cookie *cookie;
};

// Valid because super is the first member of SoleImageDevice.
SoleImageDevice *sole(fz_device *dev) { return reinterpret_cast<SoleImageDevice *>(dev); }

// Any mark besides the image disqualifies the page, and aborting spares interpreting the rest of
// it.
void sole_other(fz_device *dev)
{
    sole(dev)->other = 1;
    sole(dev)->cookie->abort = 1;
}

// A second image or one drawn with alpha below 1 disqualifies the page. The first image is kept
// here, and watch_page drops that reference unless it hands it to its caller.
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

// Clips do not disqualify the page; they only narrow clip to the intersection of their bounds.
// Clip pops are not tracked, so clip is the intersection of every clip pushed during the run.
void sole_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm, fz_rect)
{
    sole(dev)->clip = fz_intersect_rect(sole(dev)->clip, fz_bound_path(ctx, path, nullptr, ctm));
}

// Paths, text, shadings, image masks, soft masks, groups and tiles below all count as other marks.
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
    // Zeroed, so abort starts clear; the callbacks set it to stop fz_run_page early.
    fz_cookie cookie = {};
    fz_var(dev);
    fz_try(c)
    {
        // Allocated at the full struct size so the extra fields follow super.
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
        // With no clip pushed, the clip is the whole plane and any placement passes the
        // containment test.
        dev->clip = fz_infinite_rect;
        dev->cookie = &cookie;
        // fz_run_page also draws annotations and widgets, so those count as other marks too.
        fz_run_page(c, page, &dev->super, page_ctm, &cookie);
        fz_close_device(c, &dev->super);
        // Accepted only with no other mark, exactly one image, no errors counted by the cookie,
        // and the image's drawn square inside the clip grown by 1 unit. For example, a clip of
        // 0,0,600,800 grows to -1,-1,601,801, so an image drawn at 0.4..600.3 still passes.
        if (!dev->other && dev->images == 1 && cookie.errors == 0 &&
            fz_contains_rect(fz_expand_rect(dev->clip, 1), fz_transform_rect(fz_unit_rect, dev->ctm))) {
            *image = dev->image;
            *ctm = dev->ctm;
            // Nulled so the always block does not drop the reference that now belongs to the
            // caller.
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
    // Anything besides an 8-bit grey or RGB JPEG without mask, colour key or decode array returns
    // null.
    if (!buffer || !buffer->buffer || buffer->params.type != FZ_IMAGE_JPEG ||
        buffer->params.u.jpeg.color_transform != -1 || image->bpc != 8 || image->imagemask || image->mask ||
        image->use_colorkey || image->use_decode || (image->n != 1 && image->n != 3) ||
        (image->colorspace != fz_device_rgb(c) && image->colorspace != fz_device_gray(c)))
        return nullptr;
    // A new reference that the caller must drop; sole_page_jpeg hands it to a Buffer.
    return fz_keep_buffer(c, buffer->buffer);
}

// How the image's pixels stand on the page under ctm, when they stand square
// to it; false for any other turn.
bool square_orientation(fz_matrix m, SoleJpeg *out)
{
    // Entries under 1e-3 in size count as zero.
    const auto small = [](float v) { return std::fabs(v) < 1e-3f; };
    // Axis-aligned: the signs of a and d give the flips, e.g. a = 612, d = -792 gives flip_y only.
    if (small(m.b) && small(m.c)) {
        out->transpose = false;
        out->flip_x = m.a < 0;
        out->flip_y = m.d < 0;
        return true;
    }
    // A quarter turn: the image's x runs along the page's y. For example, b = -600, c = 800 gives
    // transpose and flip_y but not flip_x.
    if (small(m.a) && small(m.d)) {
        out->transpose = true;
        out->flip_x = m.c < 0;
        out->flip_y = m.b < 0;
        return true;
    }
    return false;
}

// Assumes generation 0. Any load error is swallowed and yields null, so that slot can then only be
// matched by size.
fz_image *try_load_image(fz_context *ctx, pdf_document *pdf, int num)
{
    fz_image *image = nullptr;
    fz_var(image);
    pdf_obj *ref = pdf_new_indirect(ctx, pdf, num, 0);
    fz_try(ctx) image = pdf_load_image(ctx, pdf, ref);
    fz_always(ctx) pdf_drop_obj(ctx, ref);
    fz_catch(ctx) image = nullptr;
    return image;
}

}  // namespace

// Result i is the first drawing matrix of images[i], or empty when it is never drawn. A failure to
// load or run the page is rethrown through guard.
std::vector<std::optional<ImagePlacement>> find_image_placements(const Document &doc, int page,
                                                           const std::vector<PageImage> &images)
{
    const int count = static_cast<int>(images.size());
    std::vector<std::optional<ImagePlacement>> result(images.size());
    // An empty request returns without loading the page.
    if (count == 0)
        return result;
    pdf_document *pdf = doc.pdf();
    fz_document *raw = doc.raw();
    // Holds the kept references from try_load_image, all dropped in the always block below.
    std::vector<fz_image *> loaded(images.size(), nullptr);
    std::vector<int> nums(images.size());
    std::vector<int> dims(2 * images.size());
    std::vector<int> found(images.size(), 0);
    std::vector<fz_matrix> ctms(images.size());
    for (int i = 0; i < count; ++i) {
        nums[static_cast<std::size_t>(i)] = images[static_cast<std::size_t>(i)].num;
        dims[2 * static_cast<std::size_t>(i)] = images[static_cast<std::size_t>(i)].width;
        dims[2 * static_cast<std::size_t>(i) + 1] = images[static_cast<std::size_t>(i)].height;
    }
    // The device stores these raw pointers, so the vectors must not be resized while the page
    // runs.
    fz_image **loaded_p = loaded.data();
    int *nums_p = nums.data();
    int *dims_p = dims.data();
    int *found_p = found.data();
    fz_matrix *ctms_p = ctms.data();

    guard(doc.ctx(), [&](fz_context *c) {
        fz_page *p = nullptr;
        PlacementDevice *dev = nullptr;
        fz_cookie cookie = {};
        fz_var(p);
        fz_var(dev);
        fz_try(c)
        {
            // Loading through the store first lets the interpreter hand out the same images.
            for (int i = 0; i < count; ++i)
                loaded_p[i] = try_load_image(c, pdf, nums_p[i]);
            p = fz_load_page(c, raw, page);
            dev = reinterpret_cast<PlacementDevice *>(fz_new_device_of_size(c, sizeof(PlacementDevice)));
            dev->super.fill_image = placement_fill_image;
            dev->super.fill_image_mask = placement_fill_image_mask;
            dev->super.clip_image_mask = placement_clip_image_mask;
            dev->images = loaded_p;
            dev->dims = dims_p;
            dev->count = count;
            dev->found = found_p;
            dev->ctms = ctms_p;
            dev->remaining = count;
            dev->cookie = &cookie;
            // Only the page contents are run, without annotations, and with the identity matrix,
            // so the recorded matrices carry no extra scale.
            fz_run_page_contents(c, p, &dev->super, fz_identity, &cookie);
            fz_close_device(c, &dev->super);
        }
        fz_always(c)
        {
            fz_drop_device(c, dev ? &dev->super : nullptr);
            fz_drop_page(c, p);
            for (int i = 0; i < count; ++i)
                fz_drop_image(c, loaded_p[i]);
        }
        fz_catch(c) fz_rethrow(c);
    });
    // Only a, b, c and d are kept: size and turn, without the translation.
    for (std::size_t i = 0; i < images.size(); ++i)
        if (found[i])
            result[i] = ImagePlacement{ctms[i].a, ctms[i].b, ctms[i].c, ctms[i].d};
    return result;
}

// ---- loading and decoding ----

Image::Image(Image &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), image_(std::exchange(other.image_, nullptr))
{
}

// Releases the current image before taking the other's; a self-move changes nothing.
Image &Image::operator=(Image &&other) noexcept
{
    if (this != &other) {
        drop();
        ctx_ = std::exchange(other.ctx_, nullptr);
        image_ = std::exchange(other.image_, nullptr);
    }
    return *this;
}

Image::~Image() { drop(); }

// drop does not null image_, so every caller either destroys the object or overwrites image_ right
// after.
void Image::drop()
{
    if (!image_)
        return;
    detail::assert_own_context(ctx_);
    fz_drop_image(ctx_, image_);
}

// Assumes generation 0. Load errors are rethrown, and the loaded reference passes to the returned
// Image.
Image load_image(const Document &doc, int num)
{
    pdf_document *pdf = doc.pdf();
    fz_image *image = nullptr;
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *ref = pdf_new_indirect(c, pdf, num, 0);
        fz_try(c) image = pdf_load_image(c, pdf, ref);
        fz_always(c) pdf_drop_obj(c, ref);
        fz_catch(c) fz_rethrow(c);
    });
    return Image(doc.ctx(), image);
}

namespace {

// Colour (premultiplied by alpha) laid over white, alpha dropped.
fz_pixmap *flatten_on_white(fz_context *ctx, fz_pixmap *pix)
{
    // Alpha is taken as the last component. The output has the same colourspace and size but no
    // alpha, so it has n - 1 bytes per pixel.
    const int w = fz_pixmap_width(ctx, pix);
    const int h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const int colors = n - 1;
    const std::ptrdiff_t in_stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *in = fz_pixmap_samples(ctx, pix);
    fz_pixmap *out = fz_new_pixmap(ctx, fz_pixmap_colorspace(ctx, pix), w, h, nullptr, 0);
    const std::ptrdiff_t out_stride = fz_pixmap_stride(ctx, out);
    unsigned char *dst = fz_pixmap_samples(ctx, out);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = in + y * in_stride;
        unsigned char *d = dst + y * out_stride;
        for (int x = 0; x < w; ++x, s += n, d += colors) {
            // With premultiplied colour, over white is colour + (255 - alpha). For example,
            // half-alpha red (128,0,0,128) gives white = 127 and yields (255,127,127).
            const int white = 255 - s[colors];
            for (int k = 0; k < colors; ++k) {
                const int v = s[k] + white;
                d[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
    }
    return out;
}

}  // namespace

// Any captured warning makes the picture count as damaged; the first warning line becomes the
// error text.
void refuse_damaged_picture(WarningCapture &warnings)
{
    if (!warnings.lines().empty())
        throw DamagedError(kDamagedPicture, warnings.lines().front());
}

// The result is always a grey or RGB pixmap without alpha.
Pixmap decode_image(const Image &image, int min_width, int min_height)
{
    fz_context *ctx = image.ctx();
    fz_image *img = image.raw();
    if (!img)
        throw MuError(FZ_ERROR_GENERIC, "no image");
    WarningCapture warnings(ctx);
    fz_pixmap *result = nullptr;
    guard(ctx, [&](fz_context *c) {
        fz_pixmap *pix = nullptr;
        fz_pixmap *tmp = nullptr;
        fz_var(pix);
        fz_var(tmp);
        fz_try(c)
        {
            // The wanted size is passed as a scale matrix, which lets MuPDF decode at a lower
            // resolution when the format allows. If either value is 0 or less, the image is
            // decoded at full size.
            if (min_width > 0 && min_height > 0) {
                fz_matrix ctm = fz_scale(static_cast<float>(min_width), static_cast<float>(min_height));
                pix = fz_get_pixmap_from_image(c, img, nullptr, &ctm, nullptr, nullptr);
            } else {
                pix = fz_get_pixmap_from_image(c, img, nullptr, nullptr, nullptr, nullptr);
            }
            fz_colorspace *cs = fz_pixmap_colorspace(c, pix);
            // Alpha-only pixmaps, as stencil masks give, have no colourspace and are refused.
            if (!cs)
                fz_throw(c, FZ_ERROR_GENERIC, "image without colour");
            if (!fz_colorspace_is_gray(c, cs) && !fz_colorspace_is_rgb(c, cs)) {
                // Any other colourspace, such as CMYK, is converted to RGB; the final 1 keeps
                // alpha for the flattening step.
                tmp = fz_convert_pixmap(c, pix, fz_device_rgb(c), nullptr, nullptr, fz_default_color_params, 1);
                fz_drop_pixmap(c, pix);
                pix = tmp;
                tmp = nullptr;
            }
            if (fz_pixmap_alpha(c, pix)) {
                tmp = flatten_on_white(c, pix);
                fz_drop_pixmap(c, pix);
                pix = tmp;
                tmp = nullptr;
            }
            result = pix;
            pix = nullptr;
        }
        fz_always(c)
        {
            fz_drop_pixmap(c, tmp);
            fz_drop_pixmap(c, pix);
        }
        fz_catch(c) fz_rethrow(c);
    });
    // Wrapped before the warning check so the pixmap is released if refuse_damaged_picture throws.
    Pixmap decoded(ctx, result);
    refuse_damaged_picture(warnings);
    return decoded;
}

// ---- writing images ----

namespace {

// Any count other than 1 gives DeviceRGB, so 4 components would also be labelled RGB.
pdf_obj *device_space(int components) { return components == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB); }

// An 8-bit image dictionary with the given filter.
void set_image_dict(fz_context *ctx, pdf_obj *dict, pdf_obj *filter, int width, int height, int components)
{
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), filter);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), width);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), height);
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), device_space(components));
}

void set_jpeg_dict(fz_context *ctx, pdf_obj *dict, int width, int height, int components)
{
    set_image_dict(ctx, dict, PDF_NAME(DCTDecode), width, height, components);
}

}  // namespace

// Replaces the image's data and dictionary in place, so every reference to object num now shows
// the JPEG. The data is copied, so jpeg need not outlive the call.
void replace_image_stream(Document &doc, int num, const std::string &jpeg, int width, int height, int components)
{
    pdf_document *pdf = doc.pdf();
    const unsigned char *data = reinterpret_cast<const unsigned char *>(jpeg.data());
    const std::size_t size = jpeg.size();
    guard(doc.ctx(), [&](fz_context *c) {
        pdf_obj *ref = pdf_new_indirect(c, pdf, num, 0);
        fz_buffer *buf = nullptr;
        fz_var(buf);
        fz_try(c)
        {
            pdf_obj *dict = pdf_resolve_indirect(c, ref);
            // Throws unless num is a stream whose dictionary can be rewritten.
            if (!pdf_is_dict(c, dict) || !pdf_is_stream(c, ref))
                fz_throw(c, FZ_ERROR_GENERIC, "object %d is no image stream", num);
            buf = fz_new_buffer_from_copied_data(c, data, size);
            set_jpeg_dict(c, dict, width, height, components);
            // These keys describe the old encoding or samples and would misread the JPEG.
            pdf_dict_del(c, dict, PDF_NAME(DecodeParms));
            pdf_dict_del(c, dict, PDF_NAME(Decode));
            pdf_dict_del(c, dict, PDF_NAME(SMaskInData));
            // A Mask array is a colour-key range over the old samples, so it goes. A Mask stream
            // (stencil) and any SMask are kept.
            if (pdf_is_array(c, pdf_dict_get(c, dict, PDF_NAME(Mask))))
                pdf_dict_del(c, dict, PDF_NAME(Mask));
            // The final 1 stores buf as already encoded, matching the DCTDecode filter set above.
            pdf_update_stream(c, pdf, ref, buf, 1);
        }
        fz_always(c)
        {
            fz_drop_buffer(c, buf);
            pdf_drop_obj(c, ref);
        }
        fz_catch(c) fz_rethrow(c);
    });
}

bool recognises_image_file(const std::string &path)
{
    // Only the first 8 bytes are read. Missing, unreadable or shorter files return false without
    // consulting MuPDF.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[8] = {0};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < sizeof head)
        return false;
    int format = FZ_IMAGE_UNKNOWN;
    guard(context(), [&](fz_context *c) { format = fz_recognize_image_format(c, head); });
    return format != FZ_IMAGE_UNKNOWN;
}

namespace {

// Runs every page of src through a PDF writer into buf.
void write_pages_as_pdf(fz_context *c, fz_document *src, fz_buffer *buf)
{
    fz_document_writer *writer = nullptr;
    fz_page *page = nullptr;
    fz_var(writer);
    fz_var(page);
    fz_try(c)
    {
        // The output writes into buf, so after closing the writer buf holds the whole PDF.
        writer = fz_new_pdf_writer_with_output(c, fz_new_output_with_buffer(c, buf), "");
        const int n = fz_count_pages(c, src);
        for (int i = 0; i < n; ++i) {
            // Each page is drawn at its own bounds with the identity matrix, so page sizes carry
            // over.
            page = fz_load_page(c, src, i);
            fz_device *dev = fz_begin_page(c, writer, fz_bound_page(c, page));
            fz_run_page(c, page, dev, fz_identity, nullptr);
            fz_end_page(c, writer);
            fz_drop_page(c, page);
            // Nulled after each drop so the always block never drops a page twice.
            page = nullptr;
        }
        // Closing before the drop in always is what finishes the PDF in buf.
        fz_close_document_writer(c, writer);
    }
    fz_always(c)
    {
        fz_drop_page(c, page);
        fz_drop_document_writer(c, writer);
    }
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

// Converts by opening the image file as a document, writing every page into a PDF in memory, and
// reopening those bytes. Warnings from opening and writing both count as damage.
Document image_file_to_pdf(const std::string &path)
{
    WarningCapture warnings(context());
    const Document image = Document::open(path);
    fz_context *ctx = image.ctx();
    fz_document *src = image.raw();
    fz_buffer *buf = nullptr;
    guard(ctx, [&](fz_context *c) {
        buf = fz_new_buffer(c, 64 * 1024);
        fz_try(c) write_pages_as_pdf(c, src, buf);
        fz_catch(c)
        {
            // Only this catch owns buf on failure; on success, written takes it over after the
            // guard.
            fz_drop_buffer(c, buf);
            buf = nullptr;
            fz_rethrow(c);
        }
    });
    const Buffer written(ctx, buf);
    refuse_damaged_picture(warnings);
    return Document::open_bytes(written.str());
}

namespace {

// The picture's pixels as RGB rows, deflated.
std::string deflated_rgb(const BgrxView &picture)
{
    // 3 bytes per pixel, so a 2x1 picture needs 6 bytes.
    std::string rgb(static_cast<std::size_t>(picture.width) * 3 * static_cast<std::size_t>(picture.height), '\0');
    char *out = rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        // Rows honour stride; each pixel is 4 bytes with blue first, so R, G, B come from offsets
        // 2, 1, 0.
        const unsigned char *row = picture.data + y * picture.stride;
        for (int x = 0; x < picture.width; ++x, out += 3) {
            out[0] = static_cast<char>(row[4 * x + 2]);
            out[1] = static_cast<char>(row[4 * x + 1]);
            out[2] = static_cast<char>(row[4 * x]);
        }
    }
    std::string packed;
    const unsigned char *source = reinterpret_cast<const unsigned char *>(rgb.data());
    const std::size_t length = rgb.size();
    std::size_t bound = 0;
    fz_context *ctx = context();
    // The buffer is sized for the worst case, then shrunk to what fz_deflate reports it wrote.
    guard(ctx, [&](fz_context *c) { bound = fz_deflate_bound(c, length); });
    packed.resize(bound);
    unsigned char *dest = reinterpret_cast<unsigned char *>(packed.data());
    std::size_t packed_length = bound;
    guard(ctx, [&](fz_context *c) { fz_deflate(c, dest, &packed_length, source, length, FZ_DEFLATE_DEFAULT); });
    packed.resize(packed_length);
    return packed;
}

}  // namespace

namespace {

void set_flate_dict(fz_context *ctx, pdf_obj *dict, int width, int height, int components)
{
    set_image_dict(ctx, dict, PDF_NAME(FlateDecode), width, height, components);
}

// One image of the page being made: its dictionary filler and encoded stream.
struct PageImageStream {
    // Writes the image dictionary, choosing the filter that matches data.
    void (*fill)(fz_context *, pdf_obj *, int, int, int);
    int pixel_width, pixel_height, components;
    // Not owned; it must stay alive until the page has been appended.
    const unsigned char *data;
    std::size_t size;
};

// Appends a w x h page with one image drawn into placed.
void append_image_page(fz_context *c, pdf_document *pdf, const PageImageStream *im, float w, float h,
                       const PageBox *placed)
{
    // Every local reference is dropped in the always block; the document keeps its own references
    // to the objects added.
    fz_buffer *buf = nullptr;
    fz_buffer *contents = nullptr;
    pdf_obj *image = nullptr;
    pdf_obj *resources = nullptr;
    pdf_obj *page = nullptr;
    fz_var(buf);
    fz_var(contents);
    fz_var(image);
    fz_var(resources);
    fz_var(page);
    fz_try(c)
    {
        image = pdf_add_new_dict(c, pdf, 8);
        im->fill(c, image, im->pixel_width, im->pixel_height, im->components);
        buf = fz_new_buffer_from_copied_data(c, im->data, im->size);
        // The final 1 stores the data as already encoded, so it must match the filter set by fill.
        pdf_update_stream(c, pdf, image, buf, 1);
        resources = pdf_new_dict(c, pdf, 1);
        pdf_obj *xobjects = pdf_dict_put_dict(c, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(c, xobjects, "Im0", image);
        contents = fz_new_buffer(c, 64);
        // Scales the image's unit square to the box size and moves it to the box origin. A box at
        // 0,0 with the page's size makes the image fill the page.
        fz_append_printf(c, contents, "q %g 0 0 %g %g %g cm /Im0 Do Q", placed->width(), placed->height(),
                         placed->x0, placed->y0);
        page = pdf_add_page(c, pdf, fz_make_rect(0, 0, w, h), 0, resources, contents);
        // -1 appends after the last page.
        pdf_insert_page(c, pdf, -1, page);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, page);
        pdf_drop_obj(c, resources);
        pdf_drop_obj(c, image);
        fz_drop_buffer(c, contents);
        fz_drop_buffer(c, buf);
    }
    fz_catch(c) fz_rethrow(c);
}

void append_stream_page(Document &doc, const PageImageStream &im, double width, double height,
                        const PageBox &placed)
{
    pdf_document *pdf = doc.pdf();
    // Pointers and float sizes are made outside the guard so the lambda only captures them.
    const PageImageStream *p = &im;
    const PageBox *box = &placed;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    guard(doc.ctx(), [&](fz_context *c) { append_image_page(c, pdf, p, w, h, box); });
}

}  // namespace

void append_picture_page(Document &doc, const BgrxView &picture, double width, double height)
{
    // A null or zero-sized picture is refused before anything is encoded.
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        throw MuError(FZ_ERROR_GENERIC, "empty picture");
    const std::string packed = deflated_rgb(picture);
    // Deflated RGB with 3 components, filling the whole page. packed outlives the append because
    // it is a local of this function.
    const PageImageStream im{set_flate_dict,
                             picture.width,
                             picture.height,
                             3,
                             reinterpret_cast<const unsigned char *>(packed.data()),
                             packed.size()};
    append_stream_page(doc, im, width, height, {0, 0, width, height});
}

void append_jpeg_page(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                      double width, double height)
{
    // The image fills the whole page.
    append_jpeg_page_at(doc, jpeg, pixel_width, pixel_height, components, width, height, {0, 0, width, height});
}

void append_jpeg_page_at(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                         double width, double height, const PageBox &placed)
{
    const PageImageStream im{set_jpeg_dict, pixel_width, pixel_height, components,
                             reinterpret_cast<const unsigned char *>(jpeg.data()), jpeg.size()};
    append_stream_page(doc, im, width, height, placed);
}

std::optional<SoleJpeg> sole_page_jpeg(const Document &doc, int page, double dpi)
{
    // Only PDF documents are examined; any other kind of document gives nothing.
    if (!doc.pdf())
        return std::nullopt;
    // Pixel scale: 144 dpi gives 2, so a 612x792 page becomes a 1224x1584 pixel box.
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix page_ctm = fz_scale(scale, scale);
    fz_document *raw_doc = doc.raw();
    SoleJpeg found;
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
            // square_orientation writes the flips into found even when the page is later rejected;
            // found is returned only when stream is set.
            if (image && square_orientation(ctm, &found)) {
                // The image fills the page's pixel box, to a pixel.
                const fz_rect drawn = fz_transform_rect(fz_unit_rect, ctm);
                // Each edge of the drawn image must lie within 1 pixel of the rounded page box.
                const bool fills = std::fabs(drawn.x0 - box.x0) <= 1 && std::fabs(drawn.y0 - box.y0) <= 1 &&
                                   std::fabs(drawn.x1 - box.x1) <= 1 && std::fabs(drawn.y1 - box.y1) <= 1;
                if (fills) {
                    // Null when the image is not a plain JPEG, which makes the whole result empty.
                    stream = plain_jpeg_stream(c, image);
                    found.width = image->w;
                    found.height = image->h;
                    // Taken from the rounded box, so these are whole pixels at the given dpi.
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
    if (!stream)
        return std::nullopt;
    // The Buffer takes over the stream reference kept by plain_jpeg_stream.
    found.jpeg = Buffer(doc.ctx(), stream).str();
    return found;
}

}  // namespace mu
