#pragma once
// Shared parts of the size-compliance engine's passes (not for other modules).

#include "pdf/mupdf_core.h"
#include "pdf/mupdf_images.h"
#include "pdf/pdf_compliance_engine.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace compliance {

// Highest resolution (dpi), JPEG quality, chroma subsampling (0 = 4:4:4, 2 = 4:2:0).
struct ImageTier {
    int dpi = 0;
    int quality = 0;
    int subsampling = 0;
};

// The image pass's own row for a level (1: 180/78, 2: 140/70, 3: 95/58; others as 2).
ImageTier level_tier(int level);
// Raster steps of the targeted pass for a level (others as 2).
const std::vector<ImageTier> &raster_steps(int level);
// Image tiers of the targeted pass for pages with content to preserve.
const std::vector<ImageTier> &content_tiers();
// Whole-file image tiers of compress_pdf_file.
std::vector<ImageTier> whole_file_tiers(int level, bool page_over);
// Resolution and quality of the whole-document raster fallback.
ImageTier raster_fallback(int level);

// A progress callback that threw: carried past the passes' own error handling.
struct ProgressAbort {
    std::exception_ptr original;
};
void report(const PageProgressCallback &callback, int current, int total);

// Opens a PDF file; throws EngineError with a readable reason.
mu::Document open_pdf(const QString &path);

// The page report of an open document (throws on a document without pages).
PageDetails page_details_of(const mu::Document &doc, const QString &pdf_path, std::int64_t max_page_size_bytes);
// The not-valid report with this summary.
PageDetails unreadable_details(const QString &summary);

mu::PdfWriteOptions write_options(int garbage, bool compress, bool images, bool fonts, bool clean);

// Size after a downscale by one factor for both axes: the shorter side stays at
// least 100 px where it was, and nothing grows.
struct ScaledSize {
    int width = 0;
    int height = 0;
    bool resized = false;
};
ScaledSize scaled_size(int width, int height, double scale);

// ---- image recompression ----

struct ImageJob {
    int num = 0;
    mu::Image image;
    ScaledSize target;        // pixel size to encode at
    std::size_t stored_size = 0;
};

struct EncodedImage {
    std::string jpeg;
    int width = 0;
    int height = 0;
    int components = 0;
};

struct RecompressRules {
    ImageTier tier;
    // Targeted pass: a tier under 80 dpi shrinks images already at or below it.
    bool shrink_low_resolution = false;
    // Image pass: a failed optimised encoding is tried once without optimisation.
    bool retry_without_optimize = true;
};

// Plans the images of one page that are not in handled (and adds them to it):
// small transparent images and stencil masks are left out.
void plan_page_images(const mu::Document &doc, int page, std::set<int> &handled, const RecompressRules &rules,
                      std::vector<ImageJob> &jobs);
// Decodes, resizes, flattens and encodes the jobs, several at a time.
std::vector<std::optional<EncodedImage>> encode_jobs(const std::vector<ImageJob> &jobs, const RecompressRules &rules);
// Writes the encoded images that are worth it into doc. Returns how many.
int apply_encoded(mu::Document &doc, const std::vector<ImageJob> &jobs,
                  const std::vector<std::optional<EncodedImage>> &encoded);

// JPEG of an 8-bit grey or RGB picture.
std::string encode_jpeg(const unsigned char *pixels, int width, int height, int components, std::ptrdiff_t stride,
                        const ImageTier &tier, bool optimize = true);

// Runs fn(i) for i in [0, count) on up to hardware-concurrency threads. fn must not throw.
template <typename Fn>
void parallel_for(std::size_t count, Fn &&fn)
{
    const std::size_t hw = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t threads = std::min(count, hw);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                fn(i);
        });
    for (auto &thread : pool)
        thread.join();
}

}  // namespace compliance
