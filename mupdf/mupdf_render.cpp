// Loading, reading and drawing pages: a page that MuPDF draws only past
// damage or with pictures it decodes only with a warning of damage is refused.

#include "mupdf/mupdf_core.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

using LoadedPage = std::unique_ptr<fz_page, std::function<void(fz_page *)>>;

// What a page that met errors tells: MuPDF's first print, else the count.
std::string fault_text(WarningCapture &warnings, int errors)
{
    if (!warnings.lines().empty())
        return warnings.lines().front();
    return std::to_string(errors) + " errors in its content";
}

// Loads a page. MuPDF stands a page it could not load the object of (nested
// too deep, missing) on nothing, as an empty Letter page: that is refused with
// what MuPDF told meanwhile. What loading a sound page warns of (its links'
// targets) is not content and is dropped.
LoadedPage load_page(fz_context *ctx, fz_document *doc, int number)
{
    WarningCapture warnings(ctx);
    fz_page *loaded = nullptr;
    bool stands = true;
    guard(ctx, [&](fz_context *c) {
        loaded = fz_load_page(c, doc, number);
        if (pdf_page *pp = pdf_page_from_fz_page(c, loaded))
            stands = pdf_is_dict(c, pp->obj) != 0;
    });
    LoadedPage page(loaded, [ctx](fz_page *p) { fz_drop_page(ctx, p); });
    if (!stands)
        throw DamagedError(kDamagedPage,
                           warnings.lines().empty() ? std::string("no page object") : warnings.lines().front());
    return page;
}

// The pictures a drawing decodes, watched on the calling thread: damage MuPDF
// tells of while it decodes one (pixels missing, which it fills in) marks the
// page as a damaged picture.
class PictureWatch {
public:
    explicit PictureWatch(WarningCapture &warnings) : warnings_(warnings), outer_(t_watch) { t_watch = this; }
    ~PictureWatch() { t_watch = outer_; }
    PictureWatch(const PictureWatch &) = delete;
    PictureWatch &operator=(const PictureWatch &) = delete;

    // Puts the watch between dev and its picture calls. Called inside MuPDF
    // frames: nothing here throws.
    static void install(fz_device *dev)
    {
        PictureWatch *w = t_watch;
        w->fill_image_ = dev->fill_image;
        w->fill_image_mask_ = dev->fill_image_mask;
        w->clip_image_mask_ = dev->clip_image_mask;
        if (dev->fill_image)
            dev->fill_image = fill_image;
        if (dev->fill_image_mask)
            dev->fill_image_mask = fill_image_mask;
        if (dev->clip_image_mask)
            dev->clip_image_mask = clip_image_mask;
    }

    // The first damage MuPDF told of while decoding a picture, or "".
    std::string fault() { return fault_at_ < warnings_.lines().size() ? warnings_.lines()[fault_at_] : std::string(); }

private:
    static void fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                           fz_color_params params)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->fill_image_(ctx, dev, img, ctm, alpha, params);
        w->note(before);
    }
    static void fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params params)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->fill_image_mask_(ctx, dev, img, ctm, cs, color, alpha, params);
        w->note(before);
    }
    static void clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->clip_image_mask_(ctx, dev, img, ctm, scissor);
        w->note(before);
    }
    // Keeps where the first damage told in a picture call stands (lines()
    // flushes a repeated line, so it lands inside the call that gave it).
    void note(std::size_t before)
    {
        const std::vector<std::string> &lines = warnings_.lines();
        for (std::size_t i = before; fault_at_ == kNone && i < lines.size(); ++i)
            if (tells_of_damage(lines[i]))
                fault_at_ = i;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static thread_local PictureWatch *t_watch;
    WarningCapture &warnings_;
    PictureWatch *outer_;
    decltype(fz_device::fill_image) fill_image_ = nullptr;
    decltype(fz_device::fill_image_mask) fill_image_mask_ = nullptr;
    decltype(fz_device::clip_image_mask) clip_image_mask_ = nullptr;
    std::size_t fault_at_ = kNone;
};

thread_local PictureWatch *PictureWatch::t_watch = nullptr;

// Throws DamagedError when the drawing of a page met a fault: an error MuPDF
// recovered from, or a warning of damage (tells_of_damage) while it drew the
// page or decoded a picture. What it decoded is dropped from the store first: a picture drawn again from there would tell
// nothing, and the page would pass the second time. The document is the
// calling thread's own and store keys never match across documents, so no
// other thread holds what is dropped.
void check_drawing(fz_context *ctx, fz_document *doc, WarningCapture &warnings, PictureWatch &pictures, int errors)
{
    const std::string picture = pictures.fault();
    std::string fault = picture.empty() ? warnings.first_damage() : picture;
    if (fault.empty() && errors > 0)
        fault = fault_text(warnings, errors);
    if (fault.empty())
        return;
    guard(ctx, [&](fz_context *c) {
        if (pdf_document *pdf = pdf_specifics(c, doc))
            pdf_empty_store(c, pdf);
    });
    throw DamagedError(picture.empty() ? kDamagedPage : kDamagedPicture, fault);
}

void take_picture(fz_context *, fz_device *, fz_image *, fz_matrix, float, fz_color_params) {}

// Interprets a page's content and annotations on a device that draws nothing.
// It takes pictures, so MuPDF loads each picture the page draws (its
// dictionary, colour space and data, not its pixels), as it does for drawing:
// one it cannot load (a colour space that is not there) is the page's error.
void run_on_nothing(fz_context *c, fz_page *page, fz_cookie *cookie)
{
    fz_device *dev = nullptr;
    fz_var(dev);
    fz_try(c)
    {
        dev = fz_new_device_of_size(c, sizeof(fz_device));
        dev->fill_image = take_picture;
        fz_run_page(c, page, dev, fz_identity, cookie);
        fz_close_device(c, dev);
    }
    fz_always(c) fz_drop_device(c, dev);
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

PageReading Document::read_page(int page) const
{
    PageReading reading;
    try {
        const LoadedPage loaded = load_page(ctx(), checked(), page);
        WarningCapture warnings(ctx());
        fz_cookie cookie{};
        fz_cookie *counted = &cookie;
        fz_page *p = loaded.get();
        guard(ctx(), [&](fz_context *c) { run_on_nothing(c, p, counted); });
        reading.fault = warnings.first_damage();
        if (reading.fault.empty() && cookie.errors > 0)
            reading.fault = fault_text(warnings, cookie.errors);
        if (reading.fault.empty())
            reading.warnings = warnings.lines();
    } catch (const DamagedError &e) {
        reading.fault = e.fault();
    } catch (const MuError &e) {
        reading.fault = e.what();
    }
    return reading;
}

std::string Document::page_fault(int page) const { return read_page(page).fault; }

PageBox Document::page_bounds(int page) const
{
    const LoadedPage loaded = load_page(ctx(), checked(), page);
    fz_page *p = loaded.get();
    fz_rect r{};
    guard(ctx(), [&](fz_context *c) { r = fz_bound_page(c, p); });
    return PageBox{r.x0, r.y0, r.x1, r.y1};
}

namespace {

// The page and its pixel box under ctm; a box whose picture would not fit in
// kMaxPagePictureBytes (a broken or absurd page size) is refused before any
// memory is asked for it.
LoadedPage load_drawable_page(fz_context *ctx, fz_document *doc, int number, fz_matrix ctm, int channels,
                              fz_irect *box)
{
    LoadedPage page = load_page(ctx, doc, number);
    fz_page *p = page.get();
    guard(ctx, [&](fz_context *c) { *box = fz_round_rect(fz_transform_rect(fz_bound_page(c, p), ctm)); });
    const std::int64_t width = static_cast<std::int64_t>(box->x1) - box->x0;
    const std::int64_t height = static_cast<std::int64_t>(box->y1) - box->y0;
    if (width > 0 && height > 0 && width * height > kMaxPagePictureBytes / channels)
        throw MuError(FZ_ERROR_GENERIC, "page too large to draw: " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels");
    return page;
}

// Draws page under ctm into a new pixmap of box over opaque white, its
// samples in data when given (box-sized, no alpha).
void draw_page_pixmap(fz_context *c, fz_page *page, fz_matrix ctm, fz_colorspace *cs, fz_irect box,
                      unsigned char *data, fz_cookie *cookie, fz_pixmap **out)
{
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(c)
    {
        pix = data ? fz_new_pixmap_with_bbox_and_data(c, cs, box, nullptr, 0, data)
                   : fz_new_pixmap_with_bbox(c, cs, box, nullptr, 0);
        fz_clear_pixmap_with_value(c, pix, 255);
        dev = fz_new_draw_device(c, ctm, pix);
        PictureWatch::install(dev);
        fz_run_page(c, page, dev, fz_identity, cookie);
        fz_close_device(c, dev);
        *out = pix;
        pix = nullptr;
    }
    fz_always(c)
    {
        fz_drop_device(c, dev);
        fz_drop_pixmap(c, pix);
    }
    fz_catch(c) fz_rethrow(c);
}

// Draws page into data (box-sized, four bytes a pixel) over opaque white.
void draw_page_bgrx(fz_context *c, fz_page *page, fz_matrix ctm, fz_irect box, unsigned char *data,
                    fz_cookie *cookie)
{
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(c)
    {
        pix = fz_new_pixmap_with_bbox_and_data(c, fz_device_bgr(c), box, nullptr, 1, data);
        fz_clear_pixmap_with_value(c, pix, 255);
        dev = fz_new_draw_device(c, fz_identity, pix);
        PictureWatch::install(dev);
        fz_run_page(c, page, dev, ctm, cookie);
        fz_close_device(c, dev);
    }
    fz_always(c)
    {
        fz_drop_device(c, dev);
        fz_drop_pixmap(c, pix);
    }
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

unsigned char *PictureMemory::reserve(std::size_t bytes)
{
    if (bytes > size_) {
        bytes_.reset();
        bytes_.reset(new unsigned char[bytes]);
        size_ = bytes;
    }
    return bytes_.get();
}

Pixmap Document::render(int page, double dpi, bool gray) const
{
    return draw(page, dpi, gray, nullptr);
}

Pixmap Document::render(int page, double dpi, bool gray, PictureMemory &memory) const
{
    return draw(page, dpi, gray, &memory);
}

Pixmap Document::draw(int page, double dpi, bool gray, PictureMemory *memory) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    const int channels = gray ? 1 : 3;
    const LoadedPage loaded = load_drawable_page(ctx(), checked(), page, ctm, channels, &box);
    unsigned char *data = nullptr;
    if (memory)
        data = memory->reserve(static_cast<std::size_t>(std::max(0, box.x1 - box.x0)) *
                               static_cast<std::size_t>(std::max(0, box.y1 - box.y0)) * channels);
    WarningCapture warnings(ctx());
    PictureWatch pictures(warnings);
    fz_cookie cookie{};
    fz_cookie *counted = &cookie;
    fz_pixmap *pix = nullptr;
    fz_page *p = loaded.get();
    guard(ctx(), [&](fz_context *c) {
        draw_page_pixmap(c, p, ctm, gray ? fz_device_gray(c) : fz_device_rgb(c), box, data, counted, &pix);
    });
    Pixmap drawn(ctx(), pix);
    check_drawing(ctx(), raw(), warnings, pictures, cookie.errors);
    return drawn;
}

Bgrx Document::render_bgrx(int page, double dpi) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    const LoadedPage hold = load_drawable_page(ctx(), checked(), page, ctm, 4, &box);
    fz_page *loaded = hold.get();

    Bgrx out;
    out.width = box.x1 - box.x0;
    out.height = box.y1 - box.y0;
    if (out.width <= 0 || out.height <= 0)
        throw MuError(FZ_ERROR_GENERIC, "page has no area");
    out.bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(out.stride()) *
                                                                static_cast<std::size_t>(out.height));
    unsigned char *data = out.bytes.get();
    WarningCapture warnings(ctx());
    PictureWatch pictures(warnings);
    fz_cookie cookie{};
    fz_cookie *counted = &cookie;
    guard(ctx(), [&](fz_context *c) { draw_page_bgrx(c, loaded, ctm, box, data, counted); });
    check_drawing(ctx(), raw(), warnings, pictures, cookie.errors);
    return out;
}

}  // namespace mu
