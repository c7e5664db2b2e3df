// Where a page's content draws its images.

#include "mupdf/mupdf_images.h"

#include "mupdf/mupdf_internal.h"

#include <cmath>
#include <vector>

namespace mu {

// The unit square's sides through the matrix: width is the length of (a, b) and height that of (c,
// d), so a rotated placement keeps its size; a = 0 and b = 200 give a width of 200.
double ImagePlacement::width() const { return std::hypot(a, b); }
double ImagePlacement::height() const { return std::hypot(c, d); }

namespace {

// super comes first so the fz_device pointer the interpreter passes can be cast back. The arrays
// run parallel to the caller's list of images and belong to the caller's vectors.
struct PlacementDevice {
    fz_device super;
    fz_image **images;
    int *dims;           // width, height per image, for images the store handed out anew
    int count;
    int *found;
    fz_matrix *ctms;
    // Images not yet found; when it reaches 0 the cookie's abort flag is set so the interpreter
    // can stop early.
    int remaining;
    fz_cookie *cookie;
};

// The same fz_image pointer is tried first, then the first unfound entry of the same pixel size.
// Only the first drawing of each image is recorded.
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
    // Unmatched images and later drawings of an image already found change nothing.
    if (hit < 0 || d->found[hit])
        return;
    d->found[hit] = 1;
    d->ctms[hit] = ctm;
    if (--d->remaining == 0)
        d->cookie->abort = 1;
}

// Filled images, filled masks and image clips all go through note_image, so an image counts
// however the content uses it.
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

// A failed load yields null instead of a throw, so one unreadable image does not stop the rest;
// its entry can then match only by size.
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

// One entry per image given, nullopt where the content never draws it; an empty list returns at
// once without loading the page.
std::vector<std::optional<ImagePlacement>> find_image_placements(const Document &doc, int page,
                                                           const std::vector<PageImage> &images)
{
    const int count = static_cast<int>(images.size());
    std::vector<std::optional<ImagePlacement>> result(images.size());
    if (count == 0)
        return result;
    pdf_document *pdf = doc.pdf();
    fz_document *raw = doc.raw();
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
    // The fz_try block and the device use plain pointers into the vectors, which stay the same
    // size and alive until after the guard.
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
            fz_run_page_contents(c, p, &dev->super, fz_identity, &cookie);
            fz_close_device(c, &dev->super);
        }
        fz_always(c)
        {
            // Runs on success and failure alike: the device goes before the page it ran on, and
            // images last, where an entry that failed to load is null.
            fz_drop_device(c, dev ? &dev->super : nullptr);
            fz_drop_page(c, p);
            for (int i = 0; i < count; ++i)
                fz_drop_image(c, loaded_p[i]);
        }
        fz_catch(c) fz_rethrow(c);
    });
    // Only the matrix's scale, rotation and skew are kept; its translation is dropped.
    for (std::size_t i = 0; i < images.size(); ++i)
        if (found[i])
            result[i] = ImagePlacement{ctms[i].a, ctms[i].b, ctms[i].c, ctms[i].d};
    return result;
}

}  // namespace mu
