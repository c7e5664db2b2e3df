/*
 * Holds the image tiers the passes choose from, small sizing helpers and the image recompression
 * that the passes share. A page's images go through unhandled_images (pick each image once and
 * skip small transparent ones and stencils), plan_jobs (a target pixel size from how finely each
 * is drawn), encode_jobs (decode, resize and encode as JPEG) and apply_encoded (write back those
 * worth it), in that order. Stored JPEGs are decoded row by row while the encoder reads them, and
 * a DecodedPictures cache shared between threads keeps whole decodes so later passes skip
 * decoding. page_loads and page_threads estimate per-page memory to cap how many pool threads work
 * at once.
 */
#include "base/native_names.h"
#include "codec/cubic_resize.h"
#include "codec/jpeg_encoder.h"
#include "pdf/sizing/size_internal.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <malloc.h>

namespace compliance {

// ---- tables ----

ImageTier level_tier(int level)
{
    // Fields are dpi, quality and subsampling; any level other than 1 or 3 gets the level 2 row.
    switch (level) {
    case 1:
        return {180, 78, 0};
    case 3:
        return {95, 58, 0};
    default:
        return {140, 70, 0};
    }
}

const std::vector<ImageTier> &raster_steps(int level)
{
    // Each list runs from the mildest step to the strongest, and its later steps switch to 4:2:0
    // chroma (subsampling 2).
    static const std::vector<ImageTier> light = {{145, 75, 0}, {125, 70, 0}, {105, 62, 0}, {90, 56, 2},
                                                 {80, 50, 2},  {72, 46, 2},  {60, 40, 2}};
    static const std::vector<ImageTier> balanced = {{125, 72, 0}, {105, 65, 0}, {90, 56, 2}, {80, 50, 2},
                                                    {72, 46, 2},  {65, 42, 2},  {55, 38, 2}};
    static const std::vector<ImageTier> strong = {{105, 65, 0}, {90, 56, 2}, {75, 50, 2},
                                                  {68, 45, 2},  {60, 40, 2}, {52, 36, 2}};
    // Any level other than 1 or 3 gets the balanced list.
    return level == 1 ? light : level == 3 ? strong : balanced;
}

const std::vector<ImageTier> &content_tiers()
{
    static const std::vector<ImageTier> tiers = {{110, 68, 0}, {95, 62, 0}, {90, 58, 2}, {80, 52, 2},
                                                 {72, 48, 2},  {65, 44, 2}, {55, 40, 2}};
    return tiers;
}

std::vector<ImageTier> whole_file_tiers(int level, bool page_over)
{
    // With no page over the limit, a single tier is tried.
    if (!page_over)
        return {level_tier(level)};
    const auto &steps = raster_steps(level);
    // Takes the three mildest raster steps; every list has at least three entries (7, 7 and 6).
    return {steps[0], steps[1], steps[2]};
}

ImageTier raster_fallback(int level)
{
    switch (level) {
    case 1:
        return {200, 80, 0};
    case 3:
        return {120, 65, 0};
    default:
        return {160, 75, 0};
    }
}

// ---- small helpers ----

void report(const PageProgressCallback &callback, int current, int total)
{
    // Without a callback there is nothing to report.
    if (!callback)
        return;
    // Whatever the callback throws is wrapped as ProgressAbort, so callers can tell it from the
    // passes' own errors and rethrow the original.
    try {
        callback(current, total);
    } catch (...) {
        throw ProgressAbort{std::current_exception()};
    }
}

ScaledSize scaled_size(int width, int height, double scale)
{
    ScaledSize size{width, height, false};
    // A scale of 1 or more, or NaN (which fails the comparison), returns the size unchanged with
    // resized false.
    if (width <= 0 || height <= 0 || !(scale < 1.0))
        return size;
    const int shorter = std::min(width, height);
    // Raises the scale so the shorter side keeps 100 px: 1000x400 at 0.2 gives 80 < 100, so the
    // scale becomes 0.25 and the result is 250x100. For 80x60 at 0.5 the scale becomes 1.67, and
    // the check below leaves the size as it was.
    if (shorter * scale < 100.0)
        scale = 100.0 / shorter;
    if (!(scale < 1.0))
        return size;
    // The 1e-9 keeps products that should be whole, such as 400 * 0.25, from flooring one pixel
    // short.
    size.width = std::max(1, static_cast<int>(std::floor(width * scale + 1e-9)));
    size.height = std::max(1, static_cast<int>(std::floor(height * scale + 1e-9)));
    // Only a side that actually shrank counts as resized.
    size.resized = size.width < width || size.height < height;
    return size;
}

// Counts 8x8 blocks and charges each at least 2 bits: a 100x100 grey picture has 13x13 = 169
// blocks, giving 338 bits, which is 42 bytes.
std::int64_t least_jpeg_bytes(std::int64_t width, std::int64_t height, int components, int subsampling)
{
    if (width <= 0 || height <= 0)
        return 0;
    const auto blocks = [](std::int64_t pixels, int block) { return (pixels + block - 1) / block; };
    std::int64_t count = blocks(width, 8) * blocks(height, 8);
    if (components == 3) {
        // Subsampling 1 halves the chroma across only (16x8 blocks), and 2 halves it both ways
        // (16x16). For 100x100 RGB at 2: 169 + 2 * 49 = 267 blocks, which is 66 bytes.
        const int across = subsampling >= 1 ? 16 : 8;
        const int down = subsampling >= 2 ? 16 : 8;
        count += 2 * blocks(width, across) * blocks(height, down);
    }
    return count * 2 / 8;
}

std::int64_t least_drawn_pixels(double points, double dpi)
{
    // A 595-point side at 72 dpi gives floor(595) - 1 = 594; the result never drops below 0.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(points * dpi / 72.0)) - 1);
}

namespace {

jpeg::EncodeOptions tier_options(const ImageTier &tier, bool optimize, jpeg::EncodeScratch *scratch)
{
    // The tier supplies the quality and subsampling; optimise and scratch come from the caller.
    return {.quality = tier.quality, .subsampling = tier.subsampling, .optimize = optimize, .scratch = scratch};
}

}  // namespace

std::string encode_jpeg(const unsigned char *pixels, int width, int height, int components, std::ptrdiff_t stride,
                        const ImageTier &tier, bool optimize, jpeg::EncodeScratch *scratch)
{
    return jpeg::encode(pixels, width, height, components, stride, tier_options(tier, optimize, scratch));
}

// ---- image recompression ----

namespace {

// With kSmallTransparentPixels, this sets which images left_alone skips: a soft mask, under this
// many stored bytes, and under 600 px on both sides.
constexpr std::size_t kSmallTransparentBytes = 358400;
constexpr int kSmallTransparentPixels = 600;

// Dots per inch of an image as drawn (an A4 page when it is not found drawn).
double effective_resolution(const mu::PageImage &image, const std::optional<mu::ImagePlacement> &placement)
{
    // Without a placement, the image is taken to fill a 595x842 pt page. 2480x3508 gives
    // max(300.1, 299.97), which is 300.1 dpi.
    if (!placement)
        return std::max(image.width / 595.0 * 72.0, image.height / 842.0 * 72.0);
    // The max with 1.0 keeps a zero-sized placement from dividing by zero.
    return std::max(image.width / std::max(1.0, placement->width()) * 72.0,
                    image.height / std::max(1.0, placement->height()) * 72.0);
}

double image_scale(double resolution, const RecompressRules &rules)
{
    // A 300 dpi image at a 140 dpi tier gets 0.467; an image at or below the tier, or with no
    // resolution, keeps scale 1.
    double scale = resolution > 0 ? std::min(1.0, rules.tier.dpi / resolution) : 1.0;
    // For tiers under 80 dpi in the targeted pass, images not otherwise shrunk still scale by
    // dpi/90: a 72 dpi tier gives 0.8.
    if (rules.shrink_low_resolution && rules.tier.dpi < 80 && scale >= 1.0)
        scale = rules.tier.dpi / 90.0;
    return scale;
}

bool left_alone(const mu::PageImage &image)
{
    // Stencil masks and images with no pixels are never recompressed.
    if (image.is_stencil || image.width <= 0 || image.height <= 0)
        return true;
    return image.has_smask && image.stored_size < kSmallTransparentBytes && image.width < kSmallTransparentPixels &&
           image.height < kSmallTransparentPixels;
}

// Whether the job's picture, width x height as decoded, is to be made smaller.
bool resizes(const ImageJob &job, int width, int height)
{
    // The decoder may already have produced the target size, and then no resize is needed.
    return job.target.resized && (width != job.target.width || height != job.target.height);
}

// A decoded picture handed over row by row.
struct Picture {
    image_codec::RowSource rows;
    int width = 0;
    int height = 0;
    int components = 0;
};

// The job's picture encoded anew with optimised tables, its rows (and the
// resized rows) made as the encoder reads them: an encode sure to come out
// larger than the stored image stops, and so does the decoding of a picture
// decoded row by row. The encoder's error is thrown.
std::optional<EncodedImage> encode_picture(Picture picture, const ImageJob &job, const RecompressRules &rules,
                                           jpeg::EncodeScratch *scratch)
{
    EncodedImage out;
    out.width = picture.width;
    out.height = picture.height;
    out.components = picture.components;
    // If a resize is needed, the source becomes a lambda over the cubic resizer. It captures
    // locals by reference, and each returned row sits in one reused line buffer, valid only until
    // the next call.
    image_codec::RowSource source = std::move(picture.rows);
    std::optional<image_codec::CubicRows> resized;
    std::vector<unsigned char> line;
    if (resizes(job, out.width, out.height)) {
        resized.emplace(std::move(source), cv::Size(out.width, out.height), out.components,
                        cv::Size(job.target.width, job.target.height));
        out.width = job.target.width;
        out.height = job.target.height;
        line.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.components));
        source = [&resized, &line](int y) {
            resized->row(y, line.data());
            return line.data();
        };
    }
    // Bounded by the stored size: no result comes back when the new JPEG would exceed it.
    std::optional<std::string> jpeg = jpeg::encode_unless_larger(
        source, out.width, out.height, out.components, tier_options(rules.tier, true, scratch), job.stored_size);
    if (!jpeg)
        return std::nullopt;
    out.jpeg = std::move(*jpeg);
    return out;
}

// The job's image decoded whole (grey or RGB), at least as large as its target; none in other colours.
std::optional<mu::Pixmap> decode_whole(const mu::Image &image, const ImageJob &job)
{
    // Decoding at the target size lets the decoder reduce early; encode_picture or encode_plain
    // resizes whatever size remains.
    mu::Pixmap pix = job.target.resized ? mu::decode_image(image, job.target.width, job.target.height)
                                        : mu::decode_image(image);
    // Any component count other than grey or RGB gives no result.
    if (pix.components() != 1 && pix.components() != 3)
        return std::nullopt;
    return pix;
}

// The rows of a decoded picture.
Picture picture_of(const mu::Pixmap &pix)
{
    return {image_codec::rows_at(pix.samples(), pix.stride()), pix.width(), pix.height(), pix.components()};
}

// The whole picture encoded without optimised tables, resized as the job asks.
EncodedImage encode_plain(const mu::Pixmap &pix, const ImageJob &job, const RecompressRules &rules,
                          jpeg::EncodeScratch *scratch)
{
    const int channels = pix.components();
    // Wraps the pixmap's samples without copying; the const_cast is only for cv::Mat's
    // constructor, and decoded is only read.
    cv::Mat decoded(pix.height(), pix.width(), CV_8UC(channels), const_cast<unsigned char *>(pix.samples()),
                    static_cast<std::size_t>(pix.stride()));
    // picture shares decoded's pixels unless the cubic resize writes a new buffer into it.
    cv::Mat picture = decoded;
    if (resizes(job, decoded.cols, decoded.rows))
        image_codec::resize_cubic(decoded, picture, cv::Size(job.target.width, job.target.height));
    EncodedImage out;
    out.width = picture.cols;
    out.height = picture.rows;
    out.components = channels;
    out.jpeg = encode_jpeg(picture.data, picture.cols, picture.rows, channels,
                           static_cast<std::ptrdiff_t>(picture.step), rules.tier, false, scratch);
    return out;
}

// A stored JPEG's rows as it is decoded, copied into a picture to keep as they pass.
class KeptRows {
public:
    // Allocates the full picture up front; the referenced rows must outlive this object.
    KeptRows(mu::ImageRows &rows) : rows_(rows)
    {
        picture_ = std::make_shared<DecodedPictures::Picture>();
        picture_->width = rows.width();
        picture_->height = rows.height();
        picture_->components = rows.components();
        picture_->samples.resize(row_bytes() * static_cast<std::size_t>(rows.height()));
    }
    std::size_t row_bytes() const
    {
        return static_cast<std::size_t>(picture_->width) * static_cast<std::size_t>(picture_->components);
    }
    const unsigned char *next()
    {
        // Each decoder row is copied into the kept picture at its place, and the encoder reads
        // that copy.
        unsigned char *kept = picture_->samples.data() + row_bytes() * static_cast<std::size_t>(taken_++);
        std::copy_n(rows_.next(), row_bytes(), kept);
        return kept;
    }
    // The picture, once every row was decoded.
    std::shared_ptr<const DecodedPictures::Picture> whole() const
    {
        // An encode that stopped early leaves rows undecoded, so a partial picture is never handed
        // out for keeping.
        return taken_ == picture_->height ? picture_ : nullptr;
    }

private:
    mu::ImageRows &rows_;
    std::shared_ptr<DecodedPictures::Picture> picture_;
    int taken_ = 0;
};

// Every failure, including a MuPDF or encoder error, comes back as no result. Only a cached
// picture, rows or a whole pixmap feeds the encoder.
std::optional<EncodedImage> encode_job(const mu::Document &doc, const ImageJob &job, const RecompressRules &rules,
                                       jpeg::EncodeScratch *scratch, DecodedPictures *pictures) noexcept
{
    try {
        const mu::Image image = mu::load_image(doc, job.num);
        // A stored JPEG is decoded row by row as the encoder reads it (or
        // read from what a pass before decoded of it); any other image whole.
        std::optional<mu::ImageRows> rows = job.target.resized
                                                ? mu::ImageRows::open(image, job.target.width, job.target.height)
                                                : mu::ImageRows::open(image);
        // The cache is consulted only for row-decoded JPEGs, and only when a cache was given.
        std::shared_ptr<const DecodedPictures::Picture> decoded = rows && pictures ? pictures->find(job.num) : nullptr;
        // Rows may have been opened at the target size, so a cached picture of another shape
        // cannot stand in for them.
        if (decoded && (decoded->width != rows->width() || decoded->height != rows->height() ||
                        decoded->components != rows->components()))
            decoded = nullptr;
        std::optional<KeptRows> keeping;
        std::optional<mu::Pixmap> whole;
        Picture picture;
        if (decoded) {
            // Releases the row decoder, which the cached picture replaces.
            rows.reset();
            picture = {image_codec::rows_at(decoded->samples.data(),
                                            static_cast<std::ptrdiff_t>(decoded->width) * decoded->components),
                       decoded->width, decoded->height, decoded->components};
        } else if (rows) {
            // Rows are copied for keeping only while the budget has room; keep checks again under
            // its lock, since another thread may fill the budget in between.
            if (pictures && pictures->has_room(static_cast<std::size_t>(rows->width()) * rows->height() *
                                               static_cast<std::size_t>(rows->components())))
                keeping.emplace(*rows);
            // Rows arrive in order, so the row index is ignored.
            picture = {keeping ? image_codec::RowSource([&keeping](int) { return keeping->next(); })
                               : image_codec::RowSource([&rows](int) { return rows->next(); }),
                       rows->width(), rows->height(), rows->components()};
        } else {
            whole = decode_whole(image, job);
            if (!whole)
                return std::nullopt;
            picture = picture_of(*whole);
        }
        try {
            // A JPEG larger than the stored image is never written: its encode stops once that is sure.
            std::optional<EncodedImage> encoded = encode_picture(std::move(picture), job, rules, scratch);
            // Kept only after the encode, and only if every row was read.
            if (keeping && keeping->whole())
                pictures->keep(job.num, keeping->whole());
            return encoded;
        } catch (const EngineError &e) {
            // Only encoder failures are retried, and only when the rules allow it; any other
            // EngineError gives no result, and other exceptions reach the outer catch.
            if (e.code() != ErrorCode::Encode || !rules.retry_without_optimize)
                return std::nullopt;
        }
        // Once more without optimised tables, from the picture decoded whole.
        if (!whole)
            whole = decode_whole(image, job);
        if (!whole)
            return std::nullopt;
        // This encode has no size bound, so it can come out larger; worth_writing filters that
        // later.
        return encode_plain(*whole, job, rules, scratch);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<mu::PageImage> unhandled_images(const mu::Document &doc, int page, std::set<int> &handled)
{
    std::vector<mu::PageImage> wanted;
    for (const mu::PageImage &image : mu::list_page_images(doc, page)) {
        // An image already in handled (shared with an earlier page) is skipped; skipped small
        // transparent images are still added, so later pages skip them too.
        if (!handled.insert(image.num).second || left_alone(image))
            continue;
        wanted.push_back(image);
    }
    return wanted;
}

std::vector<ImageJob> plan_jobs(const mu::Document &doc, int page, const std::vector<mu::PageImage> &images,
                                const RecompressRules &rules)
{
    if (images.empty())
        return {};
    // Starts with no placement for each image, so if finding placements fails, every image falls
    // back to the A4 estimate.
    std::vector<std::optional<mu::ImagePlacement>> placements(images.size());
    try {
        placements = mu::find_image_placements(doc, page, images);
    } catch (const mu::MuError &) {
        // Not found drawn: the A4 assumption serves.
    }
    std::vector<ImageJob> jobs;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const mu::PageImage &image = images[i];
        ImageJob job;
        job.num = image.num;
        job.stored_size = image.stored_size;
        job.drawn = placements[i].has_value();
        // The drawn resolution sets the scale, and the scale sets the pixel size.
        job.target = scaled_size(image.width, image.height,
                                 image_scale(effective_resolution(image, placements[i]), rules));
        jobs.push_back(job);
    }
    return jobs;
}

std::vector<std::optional<EncodedImage>> encode_jobs(const mu::Document &doc, const std::vector<ImageJob> &jobs,
                                                     const RecompressRules &rules, jpeg::EncodeScratch *scratch,
                                                     DecodedPictures *pictures)
{
    std::vector<std::optional<EncodedImage>> encoded;
    // Result i belongs to jobs[i]; apply_encoded relies on this pairing.
    encoded.reserve(jobs.size());
    for (const ImageJob &job : jobs)
        encoded.push_back(encode_job(doc, job, rules, scratch, pictures));
    return encoded;
}

std::shared_ptr<const DecodedPictures::Picture> DecodedPictures::find(int num) const
{
    // Locked because any thread may share the cache.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pictures_.find(num);
    return found == pictures_.end() ? nullptr : found->second;
}

bool DecodedPictures::has_room(std::size_t bytes) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_ + bytes <= budget_;
}

void DecodedPictures::keep(int num, std::shared_ptr<const Picture> picture)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t bytes = picture->samples.size();
    // Declines when the budget would be exceeded or the image is already kept, so the first
    // picture kept stays.
    if (bytes_ + bytes > budget_ || pictures_.count(num))
        return;
    bytes_ += bytes;
    pictures_.emplace(num, std::move(picture));
}

bool worth_writing(const ImageJob &job, const EncodedImage &encoded)
{
    const std::size_t size = encoded.jpeg.size();
    // Smaller is always worth it; the same byte count counts only when resized. With 50000 stored
    // bytes, a 50000-byte result is written only at fewer pixels.
    return size < job.stored_size || (job.target.resized && size <= job.stored_size);
}

int apply_encoded(mu::Document &doc, const EncodedPage &page,
                  const std::function<void(std::size_t job, const EncodedImage &)> &written)
{
    int replaced = 0;
    for (std::size_t i = 0; i < page.jobs.size(); ++i) {
        const ImageJob &job = page.jobs[i];
        const auto &result = page.encoded[i];
        // Failed jobs and results not worth writing leave the stored image.
        if (!result || !worth_writing(job, *result))
            continue;
        try {
            // A MuPDF error leaves that image unchanged, uncounted and not reported to written;
            // other exceptions propagate.
            mu::replace_image_stream(doc, job.num, result->jpeg, result->width, result->height, result->components);
            ++replaced;
            if (written)
                written(i, *result);
        } catch (const mu::MuError &) {
            // That image stays as it was.
        }
    }
    return replaced;
}

namespace {

// Memory the threads of one page stream may hold at once for their pages.
constexpr double kPageWorkBudget = 192.0 * 1024 * 1024;
// Per rendered pixel: the page's picture, an image scaled onto it and the JPEG
// encoder's coefficients; per image pixel: the decoded image.
constexpr double kBytesPerRenderedPixel = 12;
// Together with kBytesPerRenderedPixel, this turns a page's pixels into bytes for page_threads.
constexpr double kBytesPerImagePixel = 4;

}  // namespace

std::vector<PageLoad> page_loads(const mu::Document &doc, bool with_boxes)
{
    std::vector<PageLoad> loads(static_cast<std::size_t>(doc.page_count()));
    for (int page = 0; page < doc.page_count(); ++page) {
        PageLoad &load = loads[static_cast<std::size_t>(page)];
        try {
            // Boxes are read only when asked; a failed read leaves the box empty.
            if (with_boxes)
                load.box = doc.page_bounds(page);
        } catch (const mu::MuError &) {
            // Asked for again where a pass needs it, to fail there as the library says.
        }
        try {
            // Images shared between pages count on every page that lists them.
            for (const mu::PageImage &image : mu::list_page_images(doc, page))
                load.image_pixels += static_cast<double>(image.width) * image.height;
        } catch (const mu::MuError &) {
            // An unreadable page counts with its picture alone.
        }
    }
    return loads;
}

mu::PageBox box_of(const mu::Document &doc, const std::vector<PageLoad> &loads, int page)
{
    const std::optional<mu::PageBox> &box = loads[static_cast<std::size_t>(page)].box;
    // Without a stored box, the document is asked again, and its error propagates.
    return box ? *box : doc.page_bounds(page);
}

std::size_t page_threads(const mu::Document &doc, const std::vector<PageLoad> &loads, double dpi)
{
    // Starting at 1 byte keeps the division below finite.
    double largest = 1;
    for (int page = 0, count = static_cast<int>(loads.size()); page < count; ++page) {
        double bytes = loads[static_cast<std::size_t>(page)].image_pixels * kBytesPerImagePixel;
        if (dpi > 0) {
            const mu::PageBox box = box_of(doc, loads, page);
            // A 595x842 pt page at 150 dpi is about 1240 x 1754 px, so roughly 26 MB at 12 bytes
            // per pixel.
            bytes += box.width() / 72 * dpi * box.height() / 72 * dpi * kBytesPerRenderedPixel;
        }
        largest = std::max(largest, bytes);
    }
    // That page alone allows 192 MiB / 26 MB, so 7.7, truncated to 7 threads. The count is clamped
    // between 1 and the pool's concurrency.
    return static_cast<std::size_t>(std::clamp(kPageWorkBudget / largest, 1.0, static_cast<double>(pool::concurrency())));
}

std::size_t page_threads(const mu::Document &doc, double dpi)
{
    // Boxes are needed only when pages are rendered.
    return page_threads(doc, page_loads(doc, dpi > 0), dpi);
}

void hand_back_freed_memory()
{
    // glibc's malloc_trim returns free heap memory to the system.
    malloc_trim(0);
}

// Each thread opens its own document; open_pdf throws EngineError when the file cannot be opened.
ThreadInput::ThreadInput(const QString &path, std::shared_ptr<const mu::PageTable> table)
    : doc(open_pdf(path)), table(std::move(table))
{
}

}  // namespace compliance
