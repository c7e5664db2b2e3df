// The four passes of the size-compliance engine: lossless rewrite, image
// recompression, per-page rebuild and whole-document raster.

#include "base/diagnostics.h"
#include "codec/cubic_resize.h"
#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"
#include "pdf/sizing/size_internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace compliance;

namespace {

// Prints one diagnostic line: the pass's failure prefix followed by the exception's text as
// EngineError::text_of renders it.
void fail_line(const char *what, const std::exception &e)
{
    print_diagnostic(QString::fromUtf8(what) + EngineError::text_of(e));
}

// Saves a pass's result onto output_path in one atomic step.
void save(const mu::Document &doc, const QString &output_path, const mu::PdfWriteOptions &options)
{
    // The write options go into the atomic save's write settings; the other AtomicSave settings
    // keep their defaults.
    mu::AtomicSave how;
    how.write = options;
    mu::save_pdf_atomic(doc, output_path, how);
}

// Runs a pass that writes output_path (which a failure leaves as it was):
// a failure prints its line; a stop asked for by the progress callback passes on.
template <typename Body>
bool run_pass(const char *failure_line, Body &&body)
{
    // A ProgressAbort is not treated as a failure: the exception it carries is rethrown, so the
    // caller sees the stop and no diagnostic is printed. Any other std::exception prints the line
    // and yields false, which leaves the caller free to try another pass.
    try {
        return body();
    } catch (const ProgressAbort &abort) {
        std::rethrow_exception(abort.original);
    } catch (const std::exception &e) {
        fail_line(failure_line, e);
        return false;
    }
}

}  // namespace

bool sizing::_page_has_content_to_preserve(const mu::Document &doc, int page)
{
    return mu::page_has_content_to_preserve(doc, page);
}

// ---- lossless ----

bool sizing::_compress_pdf_lossless(const QString &input_path, const QString &output_path)
{
    // The first try asks for the fullest cleanup: garbage level 4, with streams, images and fonts
    // compressed and content cleaned. Any exception from opening or saving falls through to the
    // second try, which reopens the input rather than reusing this document.
    try {
        mu::Document doc = open_pdf(input_path);
        save(doc, output_path, {.garbage = 4, .compress = true, .compress_images = true, .compress_fonts = true,
                                .clean = true});
        return true;
    } catch (const std::exception &) {
        // Once more, plainer.
    }
    try {
        mu::Document doc = open_pdf(input_path);
        // The second try uses garbage level 3 and stream compression only. Only when this try also
        // throws is a line printed and false returned.
        save(doc, output_path, {.garbage = 3, .compress = true});
        return true;
    } catch (const std::exception &e) {
        fail_line("Lỗi nén PDF lossless: ", e);
        return false;
    }
}

// ---- image recompression ----

bool sizing::_compress_pdf_xrefs(const QString &input_path, const QString &output_path, int compression_level,
                         const PageProgressCallback &progress_callback, std::optional<int> max_dpi_override,
                         std::optional<int> jpeg_quality_override, const std::optional<std::set<int>> &target_pages,
                         std::optional<int> subsampling_override)
{
    // Each override replaces one field of the level's tier. Subsampling has no level default and
    // stays 0 unless it is overridden. For example, a level tier of dpi 150 and quality 70 with
    // max_dpi_override 100 gives dpi 100, quality 70 and subsampling 0.
    const ImageTier level = level_tier(compression_level);
    const ImageTier tier{.dpi = max_dpi_override.value_or(level.dpi),
                         .quality = jpeg_quality_override.value_or(level.quality),
                         .subsampling = subsampling_override.value_or(0)};
    // The int64 maximum serves as the bound, so the pass only gives up if the held total reaches
    // that value. No InputFacts are passed here, so the pass lists its images itself.
    return recompress_images(input_path, output_path, tier, progress_callback, target_pages,
                             std::numeric_limits<std::int64_t>::max());
}

namespace {

// Bytes of the distinct images a document will hold: an image equal to one
// counted before is merged with it on save and counts once.
class DistinctBytes {
public:
    using Digest = std::pair<std::size_t, std::size_t>;
    // An image is identified by its std::hash together with its length. Two different byte strings
    // with the same hash and length therefore count as one.
    static Digest digest(const std::string &bytes) { return {std::hash<std::string>{}(bytes), bytes.size()}; }

    void add(const std::string &bytes) { add(digest(bytes)); }
    void add(const Digest &digest)
    {
        // Only a digest not seen before adds its length, so repeating an image leaves the total
        // unchanged.
        if (seen_.insert(digest).second)
            total_ += static_cast<std::int64_t>(digest.second);
    }
    std::int64_t total() const { return total_; }

private:
    std::set<Digest> seen_;
    std::int64_t total_ = 0;
};

// Per page, the images of doc first used there (of target_pages only, when given).
std::vector<std::vector<mu::PageImage>> images_by_first_use(const mu::Document &doc,
                                                           const std::optional<std::set<int>> &target_pages)
{
    // The handled set is shared by every page of the loop, so each image goes to the first visited
    // page that uses it. Pages outside target_pages are skipped and never mark their images as
    // handled.
    std::vector<std::vector<mu::PageImage>> owned(static_cast<std::size_t>(doc.page_count()));
    std::set<int> handled;
    for (int page = 0; page < doc.page_count(); ++page) {
        if (target_pages && !target_pages->count(page))
            continue;
        try {
            // On error the page's entry stays empty, so none of its images are planned for
            // recompression.
            owned[static_cast<std::size_t>(page)] = unhandled_images(doc, page, handled);
        } catch (const mu::MuError &) {
            // A page whose images cannot be listed keeps them.
        }
    }
    return owned;
}

// The images of the pass, from facts when it runs on the whole file.
std::vector<std::vector<mu::PageImage>> images_of_pass(const mu::Document &doc,
                                                       const std::optional<std::set<int>> &target_pages,
                                                       InputFacts *facts)
{
    // A targeted run, or one without facts, lists the images afresh. A whole-file run with facts
    // lists them once, caches the list in facts->first_used_images, and later passes of the same
    // call return a copy of it.
    if (target_pages || !facts)
        return images_by_first_use(doc, target_pages);
    if (!facts->first_used_images)
        facts->first_used_images = images_by_first_use(doc, std::nullopt);
    return *facts->first_used_images;
}

bool any_content_to_preserve(const mu::Document &doc)
{
    // The loop stops at the first page with content to preserve. A document with no pages gives
    // false.
    for (int page = 0; page < doc.page_count(); ++page)
        if (mu::page_has_content_to_preserve(doc, page))
            return true;
    return false;
}

// The sums of bytes[page] over the pages after each page (the last entry for
// none after): what the pages still to come weigh at least.
std::vector<std::int64_t> sums_after(const std::vector<std::int64_t> &bytes)
{
    // The walk goes backwards, so each entry adds one page to the sum that follows it. For
    // example, bytes {5, 3, 2} gives {10, 5, 2, 0}: front() is the whole total and after[page + 1]
    // is what follows page.
    std::vector<std::int64_t> after(bytes.size() + 1, 0);
    for (std::size_t page = bytes.size(); page-- > 0;)
        after[page] = after[page + 1] + bytes[page];
    return after;
}

// A page's encoded images, and the stored bytes (as a digest) of each drawn
// image that stays as it is stored.
struct RecompressedPage {
    EncodedPage images;
    std::vector<std::optional<DistinctBytes::Digest>> kept;
};

// The digests of the drawn images of page that will not be written, for those
// stored so that a save keeps their bytes.
std::vector<std::optional<DistinctBytes::Digest>> kept_digests(const mu::Document &doc, const EncodedPage &page)
{
    // There is one entry per job, and an entry stays empty unless it is filled below.
    std::vector<std::optional<DistinctBytes::Digest>> kept(page.jobs.size());
    for (std::size_t i = 0; i < page.jobs.size(); ++i) {
        const ImageJob &job = page.jobs[i];
        // Two kinds of image are skipped: images that are not drawn, and images whose new encoding
        // will be written, since the latter are counted from their new bytes instead.
        if (!job.drawn || (page.encoded[i] && worth_writing(job, *page.encoded[i])))
            continue;
        // A failure to read the stored bytes leaves the entry empty, so the image adds nothing to
        // the held total.
        try {
            if (const std::optional<std::string> stored = mu::stored_image_bytes(doc, job.num))
                kept[i] = DistinctBytes::digest(*stored);
        } catch (const mu::MuError &) {
            // Not counted.
        }
    }
    return kept;
}

}  // namespace

bool compliance::no_larger_at(const ImageTier &stronger, const ImageTier &weaker)
{
    // The comparison goes field by field: stronger must ask for no more dpi, no more quality and
    // at least as much subsampling as weaker. For example, {150, 60, 2} against {200, 75, 1} is
    // true, while {150, 80, 2} against {200, 75, 1} fails on quality.
    return stronger.dpi <= weaker.dpi && stronger.quality <= weaker.quality &&
           stronger.subsampling >= weaker.subsampling;
}

std::int64_t WrittenBytes::carried_over_every_page() const
{
    if (reached <= 0)
        return 0;
    std::int64_t total = 0;
    for (int page = 0; page < reached; ++page)
        total += pages[static_cast<std::size_t>(page)];
    // The result extrapolates from the pages already done, taking the mean per reached page times
    // the page count. For example, reached 2 with pages {100, 300, 0, 0} gives 400 / 2 * 4 = 800.
    return static_cast<std::int64_t>(static_cast<double>(total) / reached * static_cast<double>(pages.size()));
}

std::vector<std::int64_t> InputFacts::foreseen_image_bytes(const ImageTier &tier, int page_count) const
{
    std::vector<std::int64_t> least(static_cast<std::size_t>(page_count), 0);
    // For each page this keeps the largest byte count written by any recorded pass whose tier is
    // no_larger_at this tier. Pages beyond a pass's own vector stay 0, and if no pass matches the
    // result is all zeros.
    for (const WrittenBytes &pass : written)
        if (no_larger_at(pass.tier, tier))
            for (std::size_t page = 0; page < least.size() && page < pass.pages.size(); ++page)
                least[page] = std::max(least[page], pass.pages[page]);
    return least;
}

std::vector<std::int64_t> InputFacts::foreseen_raster_bytes(const mu::Document &doc, const ImageTier &tier)
{
    const int count = doc.page_count();
    std::vector<std::int64_t> least = foreseen_image_bytes(tier, count);
    // When nothing is foreseen there is no need to look for scan pages.
    if (std::none_of(least.begin(), least.end(), [](std::int64_t bytes) { return bytes > 0; }))
        return least;
    // Scan detection runs once and is cached in scan_pages for later calls. A page whose check
    // throws counts as not a scan.
    if (!scan_pages) {
        scan_pages.emplace(static_cast<std::size_t>(count), false);
        for (int page = 0; page < count; ++page) {
            try {
                (*scan_pages)[static_cast<std::size_t>(page)] = mu::is_sole_jpeg_page(doc, page);
            } catch (const mu::MuError &) {
                // Not counted as a scan.
            }
        }
    }
    // Other drawing may hide or cut a page's images: only a scan page's picture is sure to be drawn whole.
    for (std::size_t page = 0; page < least.size(); ++page)
        if (!(*scan_pages)[page])
            least[page] = 0;
    return least;
}

LateBound compliance::known_bound(std::int64_t bound)
{
    // This wraps an already-known bound as a ready shared future, so the LateBound overload can be
    // called with a fixed number.
    std::promise<std::int64_t> known;
    known.set_value(bound);
    return known.get_future().share();
}

bool compliance::recompress_images(const QString &input_path, const QString &output_path, const ImageTier &tier,
                                   const PageProgressCallback &progress_callback,
                                   const std::optional<std::set<int>> &target_pages, std::int64_t smaller_than)
{
    return recompress_images(input_path, output_path, tier, progress_callback, target_pages, known_bound(smaller_than));
}

bool compliance::recompress_images(const QString &input_path, const QString &output_path, const ImageTier &tier,
                                   const PageProgressCallback &progress_callback,
                                   const std::optional<std::set<int>> &target_pages, const LateBound &smaller_than,
                                   InputFacts *facts)
{
    // get() is called only when the bound is already known or the total is at least at_least. A
    // smaller total against a still-unknown bound counts as not reached.
    const auto reached = [&](std::int64_t total) {
        return (total >= smaller_than.at_least || smaller_than.known()) && total >= smaller_than.get();
    };
    RecompressRules rules;
    rules.tier = tier;
    // Retrying without optimisation is switched on for this pass; the per-page rebuild switches it
    // off.
    rules.retry_without_optimize = true;
    return run_pass("Lỗi nén ảnh xref PDF: ", [&] {
        mu::Document doc = open_pdf(input_path);
        const int count = doc.page_count();
        // An image is handled on the first page in order that uses it.
        const std::vector<std::vector<mu::PageImage>> owned = images_of_pass(doc, target_pages, facts);
        // No bound at all: what the file keeps as stored need not be counted.
        const bool bounded = !smaller_than.known() || smaller_than.get() < std::numeric_limits<std::int64_t>::max();
        // A pass over every page: what a stronger pass of this call wrote is
        // the least the pages still to come are foreseen to hold; what this one writes is kept for the next.
        const bool whole_file = facts && !target_pages;
        // A targeted or fact-less run foresees nothing, so still_to_come is all zeros. For
        // example, foreseen {40, 0, 60} gives {100, 60, 60, 0}, and if 100 already reaches the
        // bound the pass returns false before encoding any page.
        const std::vector<std::int64_t> still_to_come =
            sums_after(whole_file ? facts->foreseen_image_bytes(tier, count) : std::vector<std::int64_t>(count, 0));
        if (reached(still_to_come.front()))
            return false;
        // held counts every distinct image the output will carry, whether newly written or kept as
        // stored. written counts only the newly encoded ones, for the per-page record handed to
        // later passes.
        DistinctBytes held;
        bool gave_up = false;
        DistinctBytes written;
        WrittenBytes written_here{tier, std::vector<std::int64_t>(static_cast<std::size_t>(count), 0)};
        stream_pages<RecompressedPage>(
            input_path, nullptr, count,
            facts && !target_pages ? page_threads(doc, facts->page_loads_of(doc), 0) : page_threads(doc, 0),
            [&](const ThreadInput &input, int page) {
                // This runs per page on input.doc and input.scratch, not on doc, which only the
                // second callback changes. Whole-file runs share facts->decoded with the encoder.
                RecompressedPage out;
                out.images.jobs = plan_jobs(input.doc, page, owned[static_cast<std::size_t>(page)], rules);
                out.images.encoded = encode_jobs(input.doc, out.images.jobs, rules, &input.scratch,
                                                 whole_file ? facts->decoded.get() : nullptr);
                if (bounded)
                    out.kept = kept_digests(input.doc, out.images);
                return out;
            },
            [&](int page, RecompressedPage &&encoded) {
                // This callback applies a page's encoded images to doc; returning false stops the
                // stream.
                report(progress_callback, page + 1, count);
                std::vector<bool> replaced(encoded.images.jobs.size(), false);
                const std::int64_t written_before = written.total();
                // Each job whose image is put in place is marked, and its JPEG is counted once in
                // both totals.
                apply_encoded(doc, encoded.images, [&](std::size_t job, const EncodedImage &image) {
                    replaced[job] = true;
                    held.add(image.jpeg);
                    written.add(image.jpeg);
                });
                // This page's share holds only the bytes of images not already counted, because
                // written removes duplicates.
                written_here.pages[static_cast<std::size_t>(page)] = written.total() - written_before;
                written_here.reached = page + 1;
                // A job that was not replaced but has a stored digest is an image the save keeps
                // as it is, so it adds to held.
                for (std::size_t job = 0; job < encoded.kept.size(); ++job)
                    if (!replaced[job] && encoded.kept[job])
                        held.add(*encoded.kept[job]);
                // The pass gives up once the held bytes plus the least foreseen for later pages
                // reach the bound. For example, with held 700, 300 still to come and a bound of
                // 1000, gave_up is true and no further pages are applied.
                gave_up = reached(held.total() + still_to_come[static_cast<std::size_t>(page) + 1]);
                return !gave_up;
            });
        // The record is kept even after giving up, with reached telling how many pages it covers,
        // so later calls can still foresee from it.
        if (whole_file)
            facts->written.push_back(std::move(written_here));
        // Even after every page has been applied, a held total at or over the bound means no file
        // is saved.
        if (gave_up || held.total() >= smaller_than.get())
            return false;
        save(doc, output_path, {.garbage = 4, .compress = true, .compress_fonts = true, .clean = true});
        return true;
    });
}

// ---- per-page rebuild ----

namespace {

// A page drawn entirely by one JPEG, as plain data any thread can hand on.
struct PagePicture {
    std::string jpeg;
    int width = 0;
    // This is the size of the encoded picture in pixels, not the page's size.
    int height = 0;
    int components = 0;
    // The page size in the units of page_bounds; the rebuilt page takes its size from this.
    mu::PageBox box;
};

// One page drawn entirely by the picture, in a document of its own.
mu::Document picture_document(const PagePicture &picture)
{
    // The page size comes from the box rather than the pixel count, so the page keeps its
    // dimensions whatever dpi drew it.
    mu::Document one = mu::Document::new_pdf();
    mu::append_jpeg_page(one, picture.jpeg, picture.width, picture.height, picture.components, picture.box.width(),
                         picture.box.height());
    return one;
}

PagePicture page_picture(const cv::Mat &picture, const ImageTier &tier, const mu::PageBox &box,
                         jpeg::EncodeScratch &scratch)
{
    // The picture's row step is passed through, so rows with padding are read correctly.
    return PagePicture{encode_jpeg(picture.data, picture.cols, picture.rows, picture.channels(),
                                   static_cast<std::ptrdiff_t>(picture.step), tier, true, &scratch),
                       picture.cols, picture.rows, picture.channels(), box};
}

cv::Mat to_mat(const mu::Pixmap &pix)
{
    // The Mat only views the pixmap's samples at its stride; clone() copies them so the result
    // outlives the pixmap, which is a temporary at the call site.
    cv::Mat view(pix.height(), pix.width(), CV_8UC(pix.components()), const_cast<unsigned char *>(pix.samples()),
                 static_cast<std::size_t>(pix.stride()));
    return view.clone();
}

// The page's one-page copy with its images recompressed tier by tier: the
// encoded images of the smallest copy, when it beats the page's own size.
struct SmallerPage {
    EncodedPage images;
    std::size_t size = 0;
};

std::optional<SmallerPage> page_with_smaller_images(const ThreadInput &input, int page, std::size_t own_size,
                                                    std::size_t safety)
{
    std::optional<SmallerPage> best;
    // Each tier starts from a fresh one-page copy, so no tier builds on another's changes. The
    // loop ends when the copy has no images or a size within safety is reached. best holds the
    // smallest copy below own_size, or nothing.
    for (const ImageTier &tier : content_tiers()) {
        mu::Document copy = mu::extract_page(input.doc, page, input.table);
        if (mu::list_page_images(copy, 0).empty())
            break;
        RecompressRules rules;
        rules.tier = tier;
        rules.shrink_low_resolution = true;
        rules.retry_without_optimize = false;
        std::set<int> handled;
        EncodedPage images;
        images.jobs = plan_jobs(copy, 0, unhandled_images(copy, 0, handled), rules);
        images.encoded = encode_jobs(copy, images.jobs, rules, &input.scratch);
        apply_encoded(copy, images);
        // The size is measured with page_measure_options, the same options rasterise_page measures
        // with, so the two sizes compare.
        const std::size_t size = mu::written_size(copy, mu::page_measure_options());
        if (size < (best ? best->size : own_size))
            best = SmallerPage{std::move(images), size};
        if (size <= safety)
            break;
    }
    return best;
}

PagePicture rasterise_page(const ThreadInput &input, int page, int level, std::size_t limit, std::size_t safety)
{
    const mu::Document &doc = input.doc;
    const mu::PageBox box = doc.page_bounds(page);
    const double larger = std::max(box.width(), box.height());
    // Pages whose longer side exceeds 842 render at a lower dpi, scaled by the square root of this
    // ratio and never below 45. For example, a side of 1684 gives 0.5, and a 200 dpi step becomes
    // floor(200 * 0.707) = 141.
    const double dim_scale = larger > 842.0 ? 842.0 / larger : 1.0;
    PagePicture best;
    cv::Mat best_picture;
    std::size_t best_size = 0;
    bool have = false;
    // Each step is rendered, encoded and measured as a one-page file. The smallest result is kept,
    // and the loop stops at the first size within safety.
    for (const ImageTier &step : raster_steps(level)) {
        const int dpi =
            dim_scale < 1.0 ? std::max(45, static_cast<int>(std::floor(step.dpi * std::sqrt(dim_scale)))) : step.dpi;
        cv::Mat picture = to_mat(doc.render(page, dpi, false, input.pictures));
        PagePicture candidate = page_picture(picture, step, box, input.scratch);
        const std::size_t size = mu::written_size(picture_document(candidate), mu::page_measure_options());
        if (!have || size < best_size) {
            best = std::move(candidate);
            best_picture = std::move(picture);
            best_size = size;
            have = true;
        }
        if (size <= safety)
            break;
    }
    if (best_size > limit) {
        // When even the best picture is over the limit, its pixels are scaled by sqrt(safety /
        // size) * 0.92, with 0.35 as the floor, and re-encoded at quality 45 with subsampling 2.
        // For example, safety 94000 and size 376000 give sqrt(0.25) * 0.92 = 0.46.
        const double ratio = std::max(0.35, std::sqrt(static_cast<double>(safety) / best_size) * 0.92);
        const ScaledSize small = scaled_size(best_picture.cols, best_picture.rows, ratio);
        // shrunk shares best_picture's pixels unless scaled_size reports that a resize is needed.
        cv::Mat shrunk = best_picture;
        if (small.resized)
            image_codec::resize_cubic(best_picture, shrunk, cv::Size(small.width, small.height));
        best = page_picture(shrunk, ImageTier{.dpi = 0, .quality = 45, .subsampling = 2}, box, input.scratch);
    }
    return best;
}

// What the targeted pass puts in place of one page.
struct RebuiltPage {
    // Unchanged copies the page as it is, SmallerImages applies the encoded images to a one-page
    // copy, and Picture replaces the page by the one JPEG.
    enum class Kind { Unchanged, SmallerImages, Picture } kind = Kind::Unchanged;
    EncodedPage images;
    PagePicture picture;
};

RebuiltPage rebuild_page(const ThreadInput &input, int page, int level, std::size_t limit, std::size_t safety)
{
    RebuiltPage out;
    const std::size_t size = mu::measure_page(input.doc, page, input.table);
    // A page within the limit is copied as it is.
    if (size <= limit)
        return out;
    // Only pages with content to preserve try smaller images first. They fall back to a picture
    // when no copy gets within the limit; every other oversized page becomes a picture directly.
    if (mu::page_has_content_to_preserve(input.doc, page)) {
        std::optional<SmallerPage> smaller = page_with_smaller_images(input, page, size, safety);
        if (smaller && smaller->size <= limit) {
            out.kind = RebuiltPage::Kind::SmallerImages;
            out.images = std::move(smaller->images);
            return out;
        }
    }
    out.kind = RebuiltPage::Kind::Picture;
    out.picture = rasterise_page(input, page, level, limit, safety);
    return out;
}

}  // namespace

bool sizing::_compress_pdf_pages_targeted(const QString &input_path, const QString &output_path,
                                  std::int64_t max_page_size_bytes, int compression_level,
                                  const PageProgressCallback &progress_callback)
{
    return run_pass("Lỗi nén targeted PDF: ", [&] {
        mu::Document doc = open_pdf(input_path);
        // One shared page table serves the copier, the workers and the one-page extracts.
        auto table = std::make_shared<const mu::PageTable>(doc);
        mu::Document out = mu::Document::new_pdf();
        mu::PageCopier copier(doc, out, mu::PageCopier::Links::AllPages, table);
        const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(0, max_page_size_bytes));
        // A negative limit clamps to 0, and safety is 94% of the limit. For example, a limit of
        // 1000000 gives a safety of 940000.
        const std::size_t safety = static_cast<std::size_t>(std::floor(limit * 0.94));
        const int count = table->count();
        stream_pages<RebuiltPage>(
            input_path, table, count, page_threads(doc, raster_steps(compression_level).front().dpi),
            [&](const ThreadInput &input, int page) {
                return rebuild_page(input, page, compression_level, limit, safety);
            },
            [&](int page, RebuiltPage &&rebuilt) {
                report(progress_callback, page + 1, count);
                switch (rebuilt.kind) {
                case RebuiltPage::Kind::Unchanged:
                    copier.append_page(page);
                    break;
                case RebuiltPage::Kind::SmallerImages: {
                    // The same one-page copy the images were planned on, so their objects match.
                    mu::Document copy = mu::extract_page(doc, page, table);
                    apply_encoded(copy, rebuilt.images);
                    // Page 0 of the copy is appended in the place of page.
                    copier.append_page_from(copy, 0, page);
                    break;
                }
                case RebuiltPage::Kind::Picture:
                    copier.append_page_from(picture_document(rebuilt.picture), 0, page);
                    break;
                }
                return true;
            });
        // The document-wide parts are copied across only after every page has been appended.
        copier.copy_document_parts();
        mu::take_protection(out, doc);   // it stands for the input, as locked as the input
        save(out, output_path, {.garbage = 4, .compress = true, .clean = true});
        return true;
    });
}

// ---- whole-document raster ----

bool compliance::raster_document(const QString &input_path, const QString &output_path, const ImageTier &tier,
                                 const PageProgressCallback &progress_callback, std::int64_t smaller_than,
                                 InputFacts *facts)
{
    return run_pass("Lỗi nén PDF single pass: ", [&] {
        mu::Document doc = open_pdf(input_path);
        const int count = doc.page_count();
        InputFacts own;
        InputFacts &known = facts ? *facts : own;
        // The check for content to preserve runs once and is cached in facts. Any such page makes
        // this pass decline the document.
        if (!known.content_to_preserve)
            known.content_to_preserve = any_content_to_preserve(doc);
        if (*known.content_to_preserve)
            return false;
        // The least the pictures of the pages after each page can weigh (or
        // are foreseen to, after an image pass of this call): the pass gives
        // up as soon as the total is sure to reach smaller_than.
        const std::vector<PageLoad> &loads = known.page_loads_of(doc);
        std::vector<std::int64_t> least = known.foreseen_raster_bytes(doc, tier);
        for (int page = 0; page < count; ++page) {
            // Each page's least is raised to the smallest JPEG that its pixel size at tier.dpi can
            // give with 3 components. Bytes foreseen from earlier image passes can only raise it
            // further.
            const mu::PageBox box = box_of(doc, loads, page);
            std::int64_t &bytes = least[static_cast<std::size_t>(page)];
            bytes = std::max(bytes, least_jpeg_bytes(least_drawn_pixels(box.width(), tier.dpi),
                                                     least_drawn_pixels(box.height(), tier.dpi), 3, tier.subsampling));
        }
        const std::vector<std::int64_t> least_after = sums_after(least);
        // If the least total already reaches smaller_than, the pass declines before rendering
        // anything.
        if (least_after.front() >= smaller_than)
            return false;
        mu::Document out = mu::Document::new_pdf();
        std::int64_t pictures = 0;
        bool gave_up = false;
        stream_pages<PagePicture>(
            input_path, nullptr, count, page_threads(doc, loads, tier.dpi),
            [&](const ThreadInput &input, int page) {
                // Workers render and encode each page; the callback below only counts the result
                // and appends it.
                const mu::Pixmap pix = input.doc.render(page, tier.dpi, false, input.pictures);
                return PagePicture{encode_jpeg(pix.samples(), pix.width(), pix.height(), pix.components(),
                                               pix.stride(), tier, true, &input.scratch),
                                   pix.width(), pix.height(), pix.components(), input.doc.page_bounds(page)};
            },
            [&](int page, PagePicture &&picture) {
                report(progress_callback, page + 1, count);
                pictures += static_cast<std::int64_t>(picture.jpeg.size());
                // For example, with 600 bytes of pictures so far and a least of 450 still to come,
                // a smaller_than of 1000 is reached, so the pass stops without appending this
                // page.
                gave_up = pictures + least_after[static_cast<std::size_t>(page) + 1] >= smaller_than;
                if (gave_up)
                    return false;
                mu::append_jpeg_page(out, picture.jpeg, picture.width, picture.height, picture.components,
                                     picture.box.width(), picture.box.height());
                return true;
            });
        if (gave_up)
            return false;
        mu::take_protection(out, doc);
        save(out, output_path, {.garbage = 4, .compress = true, .compress_images = true, .clean = true});
        return true;
    });
}

bool sizing::_compress_pdf_single_pass(const QString &input_path, const QString &output_path, int target_dpi,
                               int jpeg_quality, const PageProgressCallback &progress_callback)
{
    // Subsampling is 0, and with the int64 maximum as the bound the size check does not stop this
    // pass in practice.
    const ImageTier tier{.dpi = target_dpi, .quality = jpeg_quality, .subsampling = 0};
    return raster_document(input_path, output_path, tier, progress_callback, std::numeric_limits<std::int64_t>::max());
}
