// The image painter that stands in for the library's own: for pictures of
// every colour count drawn at every scale, position, flip and turn, with and
// without smoothing, clipped or not, onto destinations with and without alpha,
// it leaves the destination exactly as the library's painter does.

#include "mupdf/mupdf_core.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <mupdf/fitz.h>   // the two painters are driven as the draw device drives them

extern "C" void fz_paint_image(fz_context *, fz_pixmap *, const fz_irect *, fz_pixmap *, fz_pixmap *, fz_pixmap *,
                               fz_matrix, int, int, const fz_overprint *);

namespace {

using PaintImage = decltype(fz_paint_image);

struct Case {
    int img_w, img_h, img_n;
    bool interpolate;
    int dst_n;
    bool dst_alpha;
    fz_matrix ctm;
    fz_irect scissor;
    int alpha, lerp_allowed;
};

fz_pixmap *pixmap(fz_context *ctx, int x, int y, int w, int h, int n, bool alpha, cv::RNG &rng)
{
    fz_colorspace *space = n == 1 ? fz_device_gray(ctx) : n == 3 ? fz_device_rgb(ctx) : fz_device_cmyk(ctx);
    fz_pixmap *pix = fz_new_pixmap(ctx, space, w, h, nullptr, alpha ? 1 : 0);
    pix->x = x;
    pix->y = y;
    for (int row = 0; row < h; ++row)
        for (int i = 0; i < w * pix->n; ++i)
            pix->samples[row * pix->stride + i] = static_cast<unsigned char>(rng.uniform(0, 256));
    return pix;
}

// The destination's bytes after painter paints the case on it.
std::string painted(PaintImage *painter, const Case &c, std::uint64_t seed)
{
    std::string out;
    fz_context *ctx = mu::context();
    mu::guard(ctx, [&](fz_context *f) {
        cv::RNG rng(seed);
        fz_pixmap *img = pixmap(f, 0, 0, c.img_w, c.img_h, c.img_n, false, rng);
        if (c.interpolate)
            img->flags |= FZ_PIXMAP_FLAG_INTERPOLATE;
        fz_pixmap *dst = pixmap(f, -7, 5, 90, 70, c.dst_n, c.dst_alpha, rng);
        fz_try(f) painter(f, dst, &c.scissor, nullptr, nullptr, img, c.ctm, c.alpha, c.lerp_allowed, nullptr);
        fz_always(f)
        {
            out.assign(reinterpret_cast<const char *>(dst->samples), static_cast<size_t>(dst->stride) * dst->h);
            fz_drop_pixmap(f, dst);
            fz_drop_pixmap(f, img);
        }
        fz_catch(f) fz_rethrow(f);
    });
    return out;
}

TEST(ImagePainter, PaintsAsTheLibrarysPainter)
{
    auto *library = reinterpret_cast<PaintImage *>(dlsym(RTLD_NEXT, "fz_paint_image"));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library, &fz_paint_image) << "this program's painter stands in for the library's";

    const fz_irect whole{-7, 5, 83, 75};
    const fz_irect part{3, 12, 51, 40};
    // Colour counts: grey, grey into RGB, RGB, CMYK, and RGB into CMYK (the library's).
    const int colours[][2] = {{1, 1}, {1, 3}, {3, 3}, {4, 4}, {3, 4}};
    cv::RNG rng(29);
    int cases = 0;
    for (const auto &[img_n, dst_n] : colours)
        for (int k = 0; k < 60; ++k) {
            const int img_w = rng.uniform(1, 40);
            const int img_h = rng.uniform(1, 40);
            // Scales down and up to past twice the picture, flips, quarter turns and slants.
            const float sx = rng.uniform(0.3f, 2.6f) * img_w * (k % 7 == 3 ? -1.0f : 1.0f);
            const float sy = rng.uniform(0.3f, 2.6f) * img_h * (k % 5 == 2 ? -1.0f : 1.0f);
            fz_matrix ctm = fz_scale(sx, sy);
            if (k % 6 == 1)
                ctm = fz_concat(ctm, fz_rotate(90));
            if (k % 9 == 4)
                ctm = fz_concat(ctm, fz_rotate(static_cast<float>(rng.uniform(1.0, 40.0))));
            ctm = fz_concat(ctm, fz_translate(rng.uniform(-20.0f, 70.0f), rng.uniform(-10.0f, 70.0f)));
            const Case c{img_w,   img_h,          img_n,       k % 4 == 0, dst_n, k % 3 == 0, ctm,
                         k % 2 ? whole : part, k % 8 == 5 ? 128 : 255, k % 10 != 7};
            const auto seed = static_cast<std::uint64_t>(cases++) + 1;
            const std::string ours = painted(&fz_paint_image, c, seed);
            const std::string theirs = painted(library, c, seed);
            ASSERT_EQ(ours.size(), theirs.size());
            const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin()).first;
            EXPECT_TRUE(differ == ours.end())
                << "byte " << (differ - ours.begin()) << " differs; " << img_w << "x" << img_h << "x" << img_n
                << " onto " << dst_n << (c.dst_alpha ? "+alpha" : "")
                << " ctm " << ctm.a << " " << ctm.b << " " << ctm.c << " " << ctm.d << " " << ctm.e << " " << ctm.f
                << " alpha " << c.alpha << " lerp " << c.lerp_allowed;
        }
}

}  // namespace
