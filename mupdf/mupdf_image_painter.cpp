// MuPDF's image painter, written here in place of the library's own by link
// interposition (as mupdf_store.cpp) for the case a page raster spends its
// time in: an opaque picture drawn larger than its own pixels, so smoothed.
// The library paints that case through one loop for every colour count,
// alpha and shape, pixel by pixel; this one has a loop for each colour count
// and keeps a row's source lines in hand. The arithmetic (fixed point
// steps, sample clamps, bilinear rounding) is the library's, so the pixels
// are its own. Every other case goes to the library's painter.

#include "mupdf/mupdf_internal.h"

#include "base/row_taps.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_image_painter.cpp replaces MuPDF 1.21's fz_paint_image; check it against this MuPDF's draw-affine.c");

extern "C" {
using PaintImage = void(fz_context *, fz_pixmap *, const fz_irect *, fz_pixmap *, fz_pixmap *, fz_pixmap *, fz_matrix,
                        int, int, const fz_overprint *);
PaintImage fz_paint_image;
}

namespace {

constexpr int kPrec = 14;   // fraction bits of the fixed point steps
constexpr int kMask = (1 << kPrec) - 1;
constexpr int kOne = 1 << kPrec;
constexpr int kHalf = 1 << (kPrec - 1);
constexpr int kLimit = 1 << (31 - kPrec);

// The library's own painter, found in the library that holds MuPDF.
PaintImage *library_painter()
{
    static PaintImage *const painter = []() -> PaintImage * {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void *>(&fz_invert_matrix), &info) || !info.dli_fname)
            return nullptr;
        void *library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        auto *found = reinterpret_cast<PaintImage *>(dlsym(library, "fz_paint_image"));
        dlclose(library);
        return found == &fz_paint_image ? nullptr : found;
    }();
    return painter;
}

inline int lerp(int a, int b, int t) { return a + (((b - a) * t) >> kPrec); }

// Blends count samples of two lines, lerp(top, bottom, t) each: with SSE2,
// (b - a) * t >> kPrec as the high half of (b - a) * 4 * t.
void blend(const unsigned char *top, const unsigned char *bottom, int t, unsigned char *out, int count)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(t));
    const auto eight = [&](__m128i a, __m128i b) {
        return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 2), weight));
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(eight(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                          eight(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero))));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<unsigned char>(lerp(top[i], bottom[i], t));
}

// Where a picture lands, in the library's fixed point: the first painted
// pixel, and for each step right (fa, fb) and down (fc, fd) in the
// destination the step in the picture from (u, v).
struct Placement {
    unsigned char *dp;
    std::ptrdiff_t dst_stride;
    const unsigned char *sp;
    std::ptrdiff_t ss;
    int sw, sh;   // the picture's size in fixed point, half a pixel over
    int u, v, fa, fb, fc, fd;
    int w, h;
};

// Two source lines smoothed across, kept while the rows below still use them.
class Lines {
public:
    explicit Lines(std::size_t bytes) : bytes_{std::vector<unsigned char>(bytes), std::vector<unsigned char>(bytes)} {}

    // The line of source row, made by fill unless kept; the line of keep stays.
    template <typename Fill>
    const unsigned char *get(int row, int keep, const Fill &fill)
    {
        for (int i = 0; i < 2; ++i)
            if (rows_[i] == row)
                return bytes_[i].data();
        const int slot = rows_[0] == keep ? 1 : 0;
        rows_[slot] = row;
        fill(row, bytes_[slot].data());
        return bytes_[slot].data();
    }

private:
    std::vector<unsigned char> bytes_[2];
    int rows_[2] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
};

// Pixels of In colours smoothed onto a destination of Out colours (a grey
// source painted into RGB repeats its value), and, with Alpha, an alpha byte
// made opaque.
template <int In, int Out, bool Alpha>
struct Smoothed {
    static constexpr int kStep = Out + Alpha;

    static void put(unsigned char *dp, int k, int value)
    {
        if constexpr (In == Out)
            dp[k] = static_cast<unsigned char>(value);
        else
            dp[0] = dp[1] = dp[2] = static_cast<unsigned char>(value);
        if constexpr (Alpha)
            dp[Out] = 255;
    }

    // Any placement, pixel by pixel.
    static void paint_any(const Placement &p)
    {
        const int last_x = (p.sw >> kPrec) - 1;
        const int last_y = (p.sh >> kPrec) - 1;
        unsigned char *row = p.dp;
        for (int y = 0, u0 = p.u, v0 = p.v; y < p.h; ++y, row += p.dst_stride, u0 += p.fc, v0 += p.fd) {
            unsigned char *dp = row;
            for (int x = 0, u = u0, v = v0; x < p.w; ++x, dp += kStep, u += p.fa, v += p.fb) {
                if (u + kHalf < 0 || u + kOne >= p.sw || v + kHalf < 0 || v + kOne >= p.sh)
                    continue;
                const int ui = u >> kPrec;
                const int vi = v >> kPrec;
                const int uf = u & kMask;
                const int vf = v & kMask;
                const unsigned char *top = p.sp + std::clamp(vi, 0, last_y) * p.ss;
                const unsigned char *bottom = p.sp + std::clamp(vi + 1, 0, last_y) * p.ss;
                const int left = std::clamp(ui, 0, last_x) * In;
                const int right = std::clamp(ui + 1, 0, last_x) * In;
                for (int k = 0; k < In; ++k)
                    put(dp, k,
                        lerp(lerp(top[left + k], top[right + k], uf), lerp(bottom[left + k], bottom[right + k], uf),
                             vf));
            }
        }
    }

    // The columns [begin, begin + n) of an upright placement, each sample
    // smoothed across between its two source pixels: lerp(a, b, f) is
    // (a * (kOne - f) + b * f) >> kPrec, the same sum.
    static taps::RowTaps<2> smoothing_across(const Placement &p, int begin, int n)
    {
        const int last_x = (p.sw >> kPrec) - 1;
        std::vector<taps::Sample<2>> samples(static_cast<std::size_t>(n) * In);
        for (int i = 0; i < n; ++i) {
            const int u = p.u + (begin + i) * p.fa;
            const int left = std::clamp(u >> kPrec, 0, last_x) * In;
            const int right = std::clamp((u >> kPrec) + 1, 0, last_x) * In;
            const auto frac = static_cast<short>(u & kMask);
            for (int k = 0; k < In; ++k)
                samples[static_cast<std::size_t>(i * In + k)] = {{left + k, right + k},
                                                                  {static_cast<short>(kOne - frac), frac}};
        }
        return taps::RowTaps<2>(std::move(samples), (last_x + 1) * In);
    }

    // An upright placement (fb and fc zero): every row steps through the same
    // columns, so each source line is smoothed across once into a line of
    // its own, and a painted row is the blend of two such lines.
    static void paint_upright(const Placement &p)
    {
        const int last_y = (p.sh >> kPrec) - 1;
        int begin = 0;   // the columns that are painted: [begin, end)
        while (begin < p.w && !inside(p.u + begin * p.fa, p.sw))
            ++begin;
        int end = begin;
        while (end < p.w && inside(p.u + end * p.fa, p.sw))
            ++end;
        const int n = end - begin;
        if (n <= 0)
            return;
        const taps::RowTaps<2> smoothing = smoothing_across(p, begin, n);
        std::vector<int> sums(static_cast<std::size_t>(n) * In);
        Lines lines(static_cast<std::size_t>(n) * In);
        const auto across = [&](int source_row, unsigned char *out) {
            smoothing.run(p.sp + source_row * p.ss, sums.data());
            for (std::size_t i = 0; i < sums.size(); ++i)
                out[i] = static_cast<unsigned char>(sums[i] >> kPrec);
        };
        unsigned char *row = p.dp + static_cast<std::ptrdiff_t>(begin) * kStep;
        for (int y = 0, v = p.v; y < p.h; ++y, row += p.dst_stride, v += p.fd) {
            if (!inside(v, p.sh))
                continue;
            const int vi = v >> kPrec;
            const int vf = v & kMask;
            const int top_row = std::clamp(vi, 0, last_y);
            const unsigned char *top = lines.get(top_row, -1, across);
            const unsigned char *bottom = lines.get(std::clamp(vi + 1, 0, last_y), top_row, across);
            if constexpr (In == Out && !Alpha) {
                blend(top, bottom, vf, row, n * In);
            } else {
                for (int i = 0; i < n; ++i)
                    for (int k = 0; k < In; ++k)
                        put(row + i * kStep, k, lerp(top[i * In + k], bottom[i * In + k], vf));
            }
        }
    }

    static bool inside(int at, int size) { return at + kHalf >= 0 && at + kOne < size; }

    static void paint(const Placement &p)
    {
        if (p.fb == 0 && p.fc == 0)
            paint_upright(p);
        else
            paint_any(p);
    }
};

using Painter = void(const Placement &);

template <int In, int Out>
Painter *painter_for(bool alpha)
{
    return alpha ? &Smoothed<In, Out, true>::paint : &Smoothed<In, Out, false>::paint;
}

// The painter for a picture of in colours on a destination of out, or none
// where the library's painter must draw.
Painter *painter(int in, int out, bool alpha)
{
    if (in == 1 && out == 3)
        return painter_for<1, 3>(alpha);
    if (in != out)
        return nullptr;
    switch (in) {
    case 1:
        return painter_for<1, 1>(alpha);
    case 3:
        return painter_for<3, 3>(alpha);
    case 4:
        return painter_for<4, 4>(alpha);
    default:
        return nullptr;
    }
}

// Whether the library would smooth the picture under ctm.
bool smoothed(const fz_pixmap *img, fz_matrix ctm, int lerp_allowed)
{
    const float across = sqrtf(ctm.a * ctm.a + ctm.b * ctm.b);
    const float down = sqrtf(ctm.c * ctm.c + ctm.d * ctm.d);
    bool lerp = false;
    if (!fz_is_rectilinear(ctm) || across > img->w || down > img->h)
        lerp = lerp_allowed != 0;
    if (!(img->flags & FZ_PIXMAP_FLAG_INTERPOLATE) && (across > img->w * 2 || down > img->h * 2))
        lerp = false;
    return lerp;
}

// Paints the case this file serves; false, having touched nothing, for any other.
bool paint_smoothed_opaque(fz_pixmap *dst, const fz_irect *scissor, fz_pixmap *img, fz_matrix ctm, int lerp_allowed)
{
    if (img->alpha || img->s || dst->s)
        return false;
    const int da = dst->alpha;
    Painter *paint = painter(img->n, dst->n - da, da != 0);
    if (!paint || !smoothed(img, ctm, lerp_allowed))
        return false;
    if (img->w >= kLimit || img->h >= kLimit)
        return false;   // the library warns of it

    const fz_irect box = fz_intersect_irect(fz_irect_from_rect(fz_transform_rect(fz_unit_rect, ctm)), *scissor);
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return true;

    // From the destination's pixels to the picture's, in fixed point.
    ctm = fz_invert_matrix(fz_pre_scale(ctm, 1.0f / img->w, 1.0f / img->h));
    Placement p{};
    p.fa = static_cast<int>(ctm.a *= kOne);
    p.fb = static_cast<int>(ctm.b *= kOne);
    p.fc = static_cast<int>(ctm.c *= kOne);
    p.fd = static_cast<int>(ctm.d *= kOne);
    ctm.e *= kOne;
    ctm.f *= kOne;
    const auto fx = static_cast<float>(box.x0);
    const auto fy = static_cast<float>(box.y0);
    p.u = static_cast<int>((ctm.a * fx) + (ctm.c * fy) + ctm.e + ((ctm.a + ctm.c) * .5f)) - kHalf;
    p.v = static_cast<int>((ctm.b * fx) + (ctm.d * fy) + ctm.f + ((ctm.b + ctm.d) * .5f)) - kHalf;
    p.sw = (img->w << kPrec) + kHalf;
    p.sh = (img->h << kPrec) + kHalf;
    p.sp = img->samples;
    p.ss = img->stride;
    p.dst_stride = dst->stride;
    p.dp = dst->samples + (box.y0 - dst->y) * p.dst_stride + (box.x0 - dst->x) * static_cast<std::ptrdiff_t>(dst->n);
    p.w = box.x1 - box.x0;
    p.h = box.y1 - box.y0;
    paint(p);
    return true;
}

}  // namespace

extern "C" MU_REPLACES_LIBRARY void fz_paint_image(fz_context *ctx, fz_pixmap *dst, const fz_irect *scissor,
                                                   fz_pixmap *shape, fz_pixmap *group_alpha, fz_pixmap *img,
                                                   fz_matrix ctm, int alpha, int lerp_allowed,
                                                   const fz_overprint *eop)
{
    if (alpha == 0)
        return;
    if (alpha == 255 && !shape && !group_alpha && !eop &&
        paint_smoothed_opaque(dst, scissor, img, ctm, lerp_allowed))
        return;
    PaintImage *library = library_painter();
    if (!library)
        fz_throw(ctx, FZ_ERROR_GENERIC, "MuPDF's image painter not found");
    library(ctx, dst, scissor, shape, group_alpha, img, ctm, alpha, lerp_allowed, eop);
}

namespace mu::detail {

void use_image_painter() {}

}  // namespace mu::detail
