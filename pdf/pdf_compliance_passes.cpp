// The four passes of the size-compliance engine: lossless rewrite, image
// recompression, per-page rebuild and whole-document raster.

#include "base/diagnostics.h"
#include "pdf/mupdf_images.h"
#include "pdf/mupdf_pages.h"
#include "pdf/pdf_compliance_internal.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

using namespace compliance;

namespace {

std::string native(const QString &path) { return QFile::encodeName(path).toStdString(); }

// Prints the failure as one diagnostic line: the prefix followed by the exception's text.
void fail_line(const char *what, const std::exception &e)
{
    print_diagnostic(QString::fromUtf8(what) + EngineError::text_of(e));
}

// A failed save may leave part of a file behind.
void remove_partial(const QString &path) { QFile::remove(path); }

// Runs a pass that writes output_path: a failure removes the partial file and
// prints its line; a stop asked for by the progress callback passes on.
template <typename Body>
bool run_pass(const QString &output_path, const char *failure_line, Body &&body)
{
    // The body's result is passed back, so a pass may answer false without failing. After the
    // partial file is removed, a ProgressAbort rethrows the callback's own exception; any other
    // exception prints its line and gives false.
    try {
        return body();
    } catch (const ProgressAbort &abort) {
        remove_partial(output_path);
        std::rethrow_exception(abort.original);
    } catch (const std::exception &e) {
        remove_partial(output_path);
        fail_line(failure_line, e);
        return false;
    }
}

}  // namespace

bool _page_has_content_to_preserve(const mu::Document &doc, int page)
{
    return mu::page_has_content_to_preserve(doc, page);
}

// ---- lossless ----

bool _compress_pdf_lossless(const QString &input_path, const QString &output_path)
{
    // First attempt: garbage level 4 with compression and the image, font and clean options on.
    // Any failure removes the partial output without a message and falls through to a lighter
    // write from a freshly opened document.
    try {
        mu::Document doc = open_pdf(input_path);
        doc.save(native(output_path), write_options(4, true, true, true, true));
        return true;
    } catch (const std::exception &) {
        remove_partial(output_path);
    }
    try {
        mu::Document doc = open_pdf(input_path);
        // Second attempt: garbage level 3 with only compression on. Its failure is the one
        // reported, and the pass returns false.
        doc.save(native(output_path), write_options(3, true, false, false, false));
        return true;
    } catch (const std::exception &e) {
        remove_partial(output_path);
        fail_line("Lỗi nén PDF lossless: ", e);
        return false;
    }
}

// ---- image recompression ----

namespace {
constexpr std::size_t kBatchBytes = 192u << 20;
}

bool _compress_pdf_xrefs(const QString &input_path, const QString &output_path, int compression_level,
                         const PageProgressCallback &progress_callback, std::optional<int> max_dpi_override,
                         std::optional<int> jpeg_quality_override, const std::optional<std::set<int>> &target_pages,
                         std::optional<int> subsampling_override)
{
    const ImageTier level = level_tier(compression_level);
    RecompressRules rules;
    // Each override replaces its value from the level's tier. Subsampling never comes from the
    // level and defaults to 0, which is 4:4:4.
    rules.tier.dpi = max_dpi_override.value_or(level.dpi);
    rules.tier.quality = jpeg_quality_override.value_or(level.quality);
    rules.tier.subsampling = subsampling_override.value_or(0);
    rules.retry_without_optimize = true;
    return run_pass(output_path, "Lỗi nén ảnh xref PDF: ", [&] {
        mu::Document doc = open_pdf(input_path);
        const int count = doc.page_count();
        // Shared by every page, so an image object used on several pages is planned once, on the
        // first page that reaches it.
        std::set<int> handled;
        std::vector<ImageJob> jobs;
        std::size_t pending_bytes = 0;
        auto flush = [&] {
            apply_encoded(doc, jobs, encode_jobs(jobs, rules));
            jobs.clear();
            pending_bytes = 0;
        };
        for (int page = 0; page < count; ++page) {
            report(progress_callback, page + 1, count);
            // Progress is reported before the target check, so it runs from 1 to count even when
            // only some pages are touched.
            if (target_pages && !target_pages->count(page))
                continue;
            const std::size_t planned = jobs.size();
            try {
                plan_page_images(doc, page, handled, rules, jobs);
            } catch (const mu::MuError &) {
                // A page whose images cannot be listed keeps them.
            }
            // Only the jobs this page added are counted. For example, three pages each adding 80
            // MiB of stored images pass 192 MiB at the third page, and all 240 MiB are flushed
            // then.
            for (std::size_t i = planned; i < jobs.size(); ++i)
                pending_bytes += jobs[i].stored_size;
            // Loaded images hold their encoded data: encode in batches.
            if (pending_bytes > kBatchBytes)
                flush();
        }
        flush();
        doc.save(native(output_path), write_options(4, true, false, true, true));
        return true;
    });
}

// ---- per-page rebuild ----

namespace {

// The best rasterised version of one page. picture is kept so the size fallback can shrink it
// without rendering again.
struct RasterPage {
    mu::Document doc;      // one page holding the picture
    std::size_t size = 0;  // its measure
    cv::Mat picture;       // the rendered page it was encoded from
};

// One page drawn entirely by a JPEG of picture, in a document of its own.
mu::Document jpeg_page_document(const std::string &jpeg, const cv::Mat &picture, const mu::PageBox &box)
{
    // The JPEG's pixel size and channel count come from picture, while the page takes the box's
    // width and height, so the page keeps its size.
    mu::Document one = mu::Document::new_pdf();
    mu::append_jpeg_page(one, jpeg, picture.cols, picture.rows, picture.channels(), box.width(), box.height());
    return one;
}

cv::Mat to_mat(const mu::Pixmap &pix)
{
    // The Mat first wraps the pixmap's samples and row stride without copying; clone gives it
    // memory of its own that outlives the pixmap.
    cv::Mat view(pix.height(), pix.width(), CV_8UC(pix.components()), const_cast<unsigned char *>(pix.samples()),
                 static_cast<std::size_t>(pix.stride()));
    return view.clone();
}

struct SmallerPage {
    mu::Document doc;
    std::size_t size = 0;
};

// The page's images recompressed tier by tier; the smallest one-page copy, when
// it beats the page's own size.
std::optional<SmallerPage> page_with_smaller_images(const mu::Document &doc, int page, std::size_t own_size,
                                                     std::size_t safety,
                                                     const std::shared_ptr<const mu::PageTable> &table)
{
    // best starts empty, so a copy must beat own_size to be kept; each later tier must beat the
    // best so far.
    std::optional<SmallerPage> best;
    for (const ImageTier &tier : content_tiers()) {
        // A fresh one-page extract is made for each tier, because apply_encoded rewrites the
        // copy's images and the next tier must start from the originals.
        mu::Document copy = mu::extract_page(doc, page, table);
        if (mu::list_page_images(copy, 0).empty())
            break;
        RecompressRules rules;
        rules.tier = tier;
        rules.shrink_low_resolution = true;
        rules.retry_without_optimize = false;
        std::set<int> handled;
        std::vector<ImageJob> jobs;
        plan_page_images(copy, 0, handled, rules, jobs);
        apply_encoded(copy, jobs, encode_jobs(jobs, rules));
        const std::size_t size = mu::written_size(copy, mu::page_measure_options());
        if (size < (best ? best->size : own_size))
            best = SmallerPage{std::move(copy), size};
        // Stops at the first tier that reaches the safety margin; the tiers after it are never
        // tried.
        if (size <= safety)
            break;
    }
    return best;
}

RasterPage rasterise_page(const mu::Document &doc, int page, int level, std::size_t limit, std::size_t safety)
{
    const mu::PageBox box = doc.page_bounds(page);
    const double larger = std::max(box.width(), box.height());
    // A page whose longer side exceeds 842 points is drawn at a dpi scaled by the square root of
    // 842 over that side, with a floor of 45. For example, a 1684-point side gives 0.5, and a 150
    // dpi step becomes floor(150 × 0.707) = 106.
    const double dim_scale = larger > 842.0 ? 842.0 / larger : 1.0;
    RasterPage best;
    bool have = false;
    for (const ImageTier &step : raster_steps(level)) {
        const int dpi =
            dim_scale < 1.0 ? std::max(45, static_cast<int>(std::floor(step.dpi * std::sqrt(dim_scale)))) : step.dpi;
        cv::Mat picture = to_mat(doc.render(page, dpi));
        const std::string jpeg = encode_jpeg(picture.data, picture.cols, picture.rows, picture.channels(),
                                             static_cast<std::ptrdiff_t>(picture.step), step, true);
        mu::Document one = jpeg_page_document(jpeg, picture, box);
        const std::size_t size = mu::written_size(one, mu::page_measure_options());
        // The smallest measured attempt wins. The first one always counts, so best is set even
        // when no step reaches the limit.
        if (!have || size < best.size) {
            best.doc = std::move(one);
            best.size = size;
            best.picture = std::move(picture);
            have = true;
        }
        if (size <= safety)
            break;
    }
    // When every step is still over the limit, the kept picture is shrunk and encoded at quality
    // 45 with 4:2:0 subsampling. For a limit of 1,000,000, a safety of 940,000 and a best of
    // 2,000,000 bytes, the ratio is sqrt(0.47) × 0.92 ≈ 0.63; it never goes below 0.35.
    if (best.size > limit) {
        const double ratio = std::max(0.35, std::sqrt(static_cast<double>(safety) / best.size) * 0.92);
        const ScaledSize small = scaled_size(best.picture.cols, best.picture.rows, ratio);
        cv::Mat shrunk = best.picture;
        // scaled_size may leave the size as it is, for example when the shorter side would fall
        // under 100 px; the picture is then encoded unscaled.
        if (small.resized)
            cv::resize(best.picture, shrunk, cv::Size(small.width, small.height), 0, 0, cv::INTER_CUBIC);
        const std::string jpeg = encode_jpeg(shrunk.data, shrunk.cols, shrunk.rows, shrunk.channels(),
                                             static_cast<std::ptrdiff_t>(shrunk.step), ImageTier{0, 45, 2}, true);
        best.doc = jpeg_page_document(jpeg, shrunk, box);
        best.picture = shrunk;
    }
    return best;
}

}  // namespace

bool _compress_pdf_pages_targeted(const QString &input_path, const QString &output_path,
                                  std::int64_t max_page_size_bytes, int compression_level,
                                  const PageProgressCallback &progress_callback)
{
    return run_pass(output_path, "Lỗi nén targeted PDF: ", [&] {
        mu::Document doc = open_pdf(input_path);
        auto table = std::make_shared<const mu::PageTable>(doc);
        mu::Document out = mu::Document::new_pdf();
        // Each source page is appended exactly once, in source order, whether it is copied,
        // recompressed or rasterised.
        mu::PageCopier copier(doc, out, mu::PageCopier::Links::AllPages, table);
        // A negative limit counts as 0. safety is 94% of the limit, so a limit of 1,000,000 gives
        // 940,000.
        const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(0, max_page_size_bytes));
        const std::size_t safety = static_cast<std::size_t>(std::floor(limit * 0.94));
        const int count = table->count();
        for (int page = 0; page < count; ++page) {
            report(progress_callback, page + 1, count);
            const std::size_t size = mu::measure_page(doc, page, table);
            // Each page takes one of three routes. A page within the limit is copied unchanged. A
            // page with content to preserve first tries recompressing its images. Anything else,
            // or a recompressed page still over the limit, is rasterised.
            if (size <= limit) {
                copier.append_page(page);
                continue;
            }
            if (mu::page_has_content_to_preserve(doc, page)) {
                std::optional<SmallerPage> smaller = page_with_smaller_images(doc, page, size, safety, table);
                if (smaller && smaller->size <= limit) {
                    copier.append_page_from(smaller->doc, 0, page);
                    continue;
                }
            }
            RasterPage raster = rasterise_page(doc, page, compression_level, limit, safety);
            copier.append_page_from(raster.doc, 0, page);
        }
        copier.copy_document_parts();
        out.save(native(output_path), write_options(4, true, false, false, true));
        return true;
    });
}

// ---- whole-document raster ----

namespace {

struct RenderedPage {
    std::string jpeg;
    int width = 0;
    int height = 0;
    int components = 0;
    mu::PageBox box;
};

// Renders and encodes every page, several at a time: each thread reads the file
// through a document of its own. page_done runs on the calling thread, once per
// page in page order, as soon as that page is ready; what it throws ends the run.
template <typename PageDone>
std::vector<RenderedPage> render_pages(const QString &path, int count, const ImageTier &tier, PageDone &&page_done)
{
    // Each slot is written by the one worker that took its index from next. ready marks the slot
    // under the mutex before the calling thread reads it.
    std::vector<RenderedPage> pages(static_cast<std::size_t>(count));
    std::vector<char> ready(static_cast<std::size_t>(count), 0);
    // There are never more threads than pages; a count of 0 starts no threads, and the loop below
    // does nothing.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(count),
                                                      std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::exception_ptr> errors(threads);
    std::mutex mutex;
    std::condition_variable changed;
    bool failed = false;
    std::atomic<bool> stop{false};
    std::atomic<int> next{0};

    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            try {
                mu::Document doc = open_pdf(path);
                // Workers take pages from the shared counter, so pages finish out of order. stop
                // ends a worker's loop once the calling thread has given up.
                for (int page = next++; page < count && !stop; page = next++) {
                    RenderedPage &out = pages[static_cast<std::size_t>(page)];
                    out.box = doc.page_bounds(page);
                    mu::Pixmap pix = doc.render(page, tier.dpi);
                    out.jpeg = encode_jpeg(pix.samples(), pix.width(), pix.height(), pix.components(),
                                           pix.stride(), tier, true);
                    out.width = pix.width();
                    out.height = pix.height();
                    out.components = pix.components();
                    std::lock_guard<std::mutex> hold(mutex);
                    ready[static_cast<std::size_t>(page)] = 1;
                    changed.notify_all();
                }
            } catch (...) {
                errors[t] = std::current_exception();
                std::lock_guard<std::mutex> hold(mutex);
                failed = true;
                changed.notify_all();
            }
        });

    std::exception_ptr stopped;
    for (int page = 0; page < count && !stopped; ++page) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits for this page or for any failure. After a failure, pages already ready are
            // still handed over in order, and the loop ends at the first page that is missing.
            changed.wait(lock, [&] { return ready[static_cast<std::size_t>(page)] || failed; });
            if (!ready[static_cast<std::size_t>(page)])
                break;
        }
        try {
            page_done(page);
        } catch (...) {
            // An exception from page_done ends the loop. It is rethrown ahead of any worker error,
            // after every worker has joined.
            stopped = std::current_exception();
        }
    }
    stop = true;
    for (auto &thread : pool)
        thread.join();
    if (stopped)
        std::rethrow_exception(stopped);
    for (const auto &error : errors)
        if (error)
            std::rethrow_exception(error);
    return pages;
}

}  // namespace

bool _compress_pdf_single_pass(const QString &input_path, const QString &output_path, int target_dpi,
                               int jpeg_quality, const PageProgressCallback &progress_callback)
{
    return run_pass(output_path, "Lỗi nén PDF single pass: ", [&] {
        // Any page with content to preserve makes the pass answer false before anything is
        // rendered or written.
        mu::Document doc = open_pdf(input_path);
        const int count = doc.page_count();
        for (int page = 0; page < count; ++page)
            if (mu::page_has_content_to_preserve(doc, page))
                return false;
        // Rendering uses 4:4:4 subsampling. Progress is reported on this thread as each page
        // becomes ready in order, and a callback that throws stops the workers.
        const std::vector<RenderedPage> pages =
            render_pages(input_path, count, ImageTier{target_dpi, jpeg_quality, 0},
                         [&](int page) { report(progress_callback, page + 1, count); });
        mu::Document out = mu::Document::new_pdf();
        for (const RenderedPage &r : pages)
            mu::append_jpeg_page(out, r.jpeg, r.width, r.height, r.components, r.box.width(), r.box.height());
        out.save(native(output_path), write_options(4, true, true, false, true));
        return true;
    });
}
