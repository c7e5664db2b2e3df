#pragma once
// Shared parts of the size-compliance engine's passes (not for other modules).

#include "base/thread_pool.h"
#include "codec/jpeg_encoder.h"
#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/sizing/size_engine.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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
// The one line of a file whose pages cannot be read: "Lỗi đọc trang: {reason}".
QString unreadable_pages_text(const QString &reason);
// The not-valid report of a file whose pages cannot be read, with that line
// and the failure's kind.
PageDetails unreadable_details(ErrorCode code, const QString &reason);
PageDetails unreadable_details(const std::exception &e);
// The not-valid report of a path that names no regular file ("Tệp không tồn
// tại" when nothing is there, the kind of entry otherwise); absent for a file.
std::optional<PageDetails> details_of_no_file(const QString &pdf_path);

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
    ScaledSize target;        // pixel size to encode at
    std::size_t stored_size = 0;
    bool drawn = false;       // found drawn by the page's content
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

// The images of one page that are not in handled (and adds them to it), small
// transparent images and stencil masks left out. Throws MuError when the page
// cannot be read.
std::vector<mu::PageImage> unhandled_images(const mu::Document &doc, int page, std::set<int> &handled);
// The jobs for images of a page: the pixel size each is encoded at.
std::vector<ImageJob> plan_jobs(const mu::Document &doc, int page, const std::vector<mu::PageImage> &images,
                                const RecompressRules &rules);
// Stored JPEGs of one input decoded whole by an image pass, by image object,
// kept for the passes after it up to a budget of bytes, so that each is
// decoded once: what MuPDF's decoder gave, row for row. Any thread may use it.
class DecodedPictures {
public:
    struct Picture {
        std::vector<unsigned char> samples;   // rows of width x components bytes
        int width = 0;
        int height = 0;
        int components = 0;
    };
    explicit DecodedPictures(std::size_t budget) : budget_(budget) {}
    std::shared_ptr<const Picture> find(int num) const;
    // Whether a picture of these bytes may yet be kept.
    bool has_room(std::size_t bytes) const;
    // Kept unless the budget is spent.
    void keep(int num, std::shared_ptr<const Picture> picture);

private:
    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::size_t bytes_ = 0;
    std::unordered_map<int, std::shared_ptr<const Picture>> pictures_;
};

// Decodes, resizes, flattens and encodes each job's image of doc, on the
// calling thread (reusing its scratch, when given); a job that fails comes back empty.
// A stored JPEG found in pictures (when given) is not decoded again, and one
// decoded whole is kept there.
std::vector<std::optional<EncodedImage>> encode_jobs(const mu::Document &doc, const std::vector<ImageJob> &jobs,
                                                     const RecompressRules &rules,
                                                     jpeg::EncodeScratch *scratch = nullptr,
                                                     DecodedPictures *pictures = nullptr);

// The jobs of one page and what they gave.
struct EncodedPage {
    std::vector<ImageJob> jobs;
    std::vector<std::optional<EncodedImage>> encoded;
};
// Whether the encoded image is worth writing in place of the job's image.
bool worth_writing(const ImageJob &job, const EncodedImage &encoded);
// Writes the encoded images that are worth it into doc, handing each one
// written to written (when given) with its job's index. Returns how many.
int apply_encoded(mu::Document &doc, const EncodedPage &page,
                  const std::function<void(std::size_t job, const EncodedImage &)> &written = {});

// The fewest bytes a baseline JPEG of a width x height picture of this many
// components can take: every 8x8 block codes at least its DC and one more
// Huffman code of a bit or more (subsampling as in ImageTier).
std::int64_t least_jpeg_bytes(std::int64_t width, std::int64_t height, int components, int subsampling);
// The fewest pixels a side of a page this many points long has when drawn at dpi.
std::int64_t least_drawn_pixels(double points, double dpi);

// JPEG of an 8-bit grey or RGB picture.
std::string encode_jpeg(const unsigned char *pixels, int width, int height, int components, std::ptrdiff_t stride,
                        const ImageTier &tier, bool optimize = true, jpeg::EncodeScratch *scratch = nullptr);

// ---- pages on the pool ----

// The input as one thread reads it: a document of its own, the page table of
// the file (when the pass needs one: made once and shared, as object numbers
// are the same in every document of one file), and the memory that thread's
// page pictures and JPEG encodes reuse.
struct ThreadInput {
    ThreadInput(const QString &path, std::shared_ptr<const mu::PageTable> table);
    mu::Document doc;
    std::shared_ptr<const mu::PageTable> table;
    mutable mu::PictureMemory pictures;
    mutable jpeg::EncodeScratch scratch;
};

// What a page weighs on a pass: its box (none when it cannot be read) and the
// pixels of the images it draws.
struct PageLoad {
    std::optional<mu::PageBox> box;
    double image_pixels = 0;
};
std::vector<PageLoad> page_loads(const mu::Document &doc, bool with_boxes = true);

// The box of a page of doc; the library's error when it cannot be read.
mu::PageBox box_of(const mu::Document &doc, const std::vector<PageLoad> &loads, int page);

// Threads that may work on pages of doc at once within one memory budget,
// when each renders its page at dpi (0: no rendering) and decodes its images.
std::size_t page_threads(const mu::Document &doc, const std::vector<PageLoad> &loads, double dpi);
std::size_t page_threads(const mu::Document &doc, double dpi);

// Hands the memory the threads of a finished page stream freed back to the
// system, so the next pass's pictures do not come on top of it.
void hand_back_freed_memory();

// Makes an item for every page of the PDF at path on the thread pool, at most
// threads at once, each thread reading a document of its own (make(input,
// page)) with the file's page table (may be null), and hands the items to
// consume(page, item) on the calling thread in page order; consume may return
// false to stop. Only a few pages per thread are in hand at a time.
template <typename T, typename Make, typename Consume>
void stream_pages(const QString &path, const std::shared_ptr<const mu::PageTable> &table, int count,
                  std::size_t threads, Make &&make, Consume &&consume)
{
    struct HandBack {
        ~HandBack() { hand_back_freed_memory(); }
    } hand_back;
    pool::StreamOptions options;
    options.max_threads = threads;
    pool::stream_in_order<T>(
        static_cast<std::size_t>(count),
        [&] {
            return [input = ThreadInput(path, table), &make](std::size_t page) {
                return make(input, static_cast<int>(page));
            };
        },
        [&](std::size_t page, T &&item) { return consume(static_cast<int>(page), std::move(item)); }, options);
}

// Whether a picture encoded at stronger takes no more bytes than at weaker,
// as far as can be foreseen: no finer a resolution cap, no higher a quality and
// no less chroma reduction. (Not a law of JPEG, but what every picture does.)
bool no_larger_at(const ImageTier &stronger, const ImageTier &weaker);

// What an image pass over every page wrote, page by page: the bytes of the
// JPEGs it put in place of the images first used there, each distinct JPEG
// counted once (0 for a page it did not reach or whose images it kept).
struct WrittenBytes {
    ImageTier tier;
    std::vector<std::int64_t> pages;
    int reached = 0;   // pages handled before the pass ended or gave up

    // What the pass would have written over every page, at the rate of the pages it reached.
    std::int64_t carried_over_every_page() const;
};

// What the image passes of one call may keep of its decoded pictures.
constexpr std::size_t kDecodedPicturesBudget = std::size_t{128} * 1024 * 1024;

// What the whole-file passes of one call find the same in its input: found
// by the first pass that needs it, then kept for the others.
struct InputFacts {
    std::optional<bool> content_to_preserve;   // some page holds text or drawings to keep
    // Per page, the images first used there (none for a page whose images cannot be listed).
    std::optional<std::vector<std::vector<mu::PageImage>>> first_used_images;
    std::optional<std::vector<PageLoad>> loads;   // per page
    std::vector<WrittenBytes> written;            // by the image passes run so far
    std::optional<std::vector<bool>> scan_pages;  // per page: one JPEG filling it, nothing else drawn
    // The stored JPEGs the image passes decoded.
    std::shared_ptr<DecodedPictures> decoded = std::make_shared<DecodedPictures>(kDecodedPicturesBudget);

    // The least each page is foreseen to weigh under an image pass at tier
    // (a stronger pass's JPEGs of its images; 0 where none ran).
    std::vector<std::int64_t> foreseen_image_bytes(const ImageTier &tier, int page_count) const;
    // The same under a raster at tier: a scan page drawn at a finer resolution and
    // quality than an image pass's takes no fewer bytes than that pass's JPEG of its picture.
    std::vector<std::int64_t> foreseen_raster_bytes(const mu::Document &doc, const ImageTier &tier);

    const std::vector<PageLoad> &page_loads_of(const mu::Document &doc)
    {
        if (!loads)
            loads = page_loads(doc);
        return *loads;
    }
};

// A bound that may become known while a pass runs, and the least it can come
// to: a pass whose images reach that waits to know it before it goes on.
struct LateBound {
    LateBound(std::shared_future<std::int64_t> bound,
              std::int64_t least = std::numeric_limits<std::int64_t>::max())
        : value(std::move(bound)), at_least(least)
    {
    }
    bool known() const { return value.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    std::int64_t get() const { return value.get(); }   // waits for it

    std::shared_future<std::int64_t> value;
    std::int64_t at_least;
};
LateBound known_bound(std::int64_t bound);

// The image pass at tier (on target_pages only, when given); it gives up
// (false, nothing written) as soon as the distinct images its file will hold
// come to smaller_than bytes: those it wrote, and those drawn that it keeps
// as stored (a save writes them unchanged). So the file could be no smaller.
// A late bound is applied from when it is known, waited for once the images
// reach the least it can be, and before the result is kept.
// A pass on the whole file takes what facts (when given) already hold of the input, and adds to them.
bool recompress_images(const QString &input_path, const QString &output_path, const ImageTier &tier,
                       const PageProgressCallback &progress_callback,
                       const std::optional<std::set<int>> &target_pages, const LateBound &smaller_than,
                       InputFacts *facts = nullptr);
bool recompress_images(const QString &input_path, const QString &output_path, const ImageTier &tier,
                       const PageProgressCallback &progress_callback,
                       const std::optional<std::set<int>> &target_pages, std::int64_t smaller_than);

// The whole-document raster; it gives up (false, nothing written) as soon as
// its pictures alone come to smaller_than bytes, when the file could not be smaller.
// It takes what facts (when given) already hold of the input, and adds to them.
bool raster_document(const QString &input_path, const QString &output_path, const ImageTier &tier,
                     const PageProgressCallback &progress_callback, std::int64_t smaller_than,
                     InputFacts *facts = nullptr);

}  // namespace compliance
