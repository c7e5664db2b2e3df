#include "pdf/sizing/size_engine.h"

#include "base/diagnostics.h"
#include "base/file_safety.h"
#include "base/native_names.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"
#include "pdf/output_paths.h"
#include "pdf/pages/pages_common.h"
#include "pdf/sizing/size_internal.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <exception>
#include <future>
#include <limits>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>

using namespace compliance;

// ---- levels ----

bool CompressionLevel::is_auto() const
{
    if (has_int_)
        return int_ == 0;
    if (has_text_)
        return text_ == QLatin1String("auto");
    return true;
}

int sizing::_parse_compression_level(const CompressionLevel &level)
{
    if (level.has_int())
        return level.int_value() >= 1 && level.int_value() <= 3 ? level.int_value() : 2;
    if (!level.has_text())
        return 2;
    const QString text = level.text().trimmed().toLower();
    static const QStringList light = {QStringLiteral("1"), QStringLiteral("level_1"), QStringLiteral("light"),
                                      QStringLiteral("25"), QStringLiteral("25%")};
    static const QStringList strong = {QStringLiteral("3"), QStringLiteral("level_3"), QStringLiteral("strong"),
                                       QStringLiteral("75"), QStringLiteral("75%")};
    if (light.contains(text))
        return 1;
    if (strong.contains(text))
        return 3;
    return 2;
}

// ---- compress_pdf_file ----

namespace {

std::int64_t file_size(const QString &path) { return native::file_size(path).value_or(0); }

// What every level of one call finds the same: the input's facts and its
// lossless rewrite. Measured on first use, then kept for the call.
struct RunShared {
    bool measured = false;
    std::int64_t input_size = 0;
    PageDetails details;
    QString damaged;
    QString unkept_protection;         // why a rewrite could not keep the input's protection
    bool is_signed = false;
    bool lossless_tried = false;
    InputFacts input_facts;            // what the whole-file passes find in the input
    fsafe::TempFile lossless;          // empty when the rewrite failed or was no smaller
    std::int64_t lossless_size = 0;
    std::optional<PageDetails> lossless_details;   // its page report, once made
};

// One call's work: the options with the level it runs at and where it writes.
struct Request : CompressOptions {
    QString input;
    QString output;
    int level = 2;
    bool fresh_name = false;           // output is a free name chosen here: never replace a file there
    RunShared *shared = nullptr;       // kept across the levels of one call; none: measure afresh
    bool last_level = true;            // false: a failure here only moves on to the next level
    // Given: a result that meets the rules is handed over here, checked, instead of being placed.
    fsafe::TempFile *held_result = nullptr;
};

// Moves a finished file onto the request's output. The input is never replaced:
// when the output names it, the result takes the first free numbered name beside
// it. A free name taken in the meantime moves on to the next one. Returns the path written.
QString place_result(fsafe::TempFile &finished, const Request &req)
{
    finished.close();
    const bool onto_input = native::same_file(req.input, req.output);
    const bool fresh = req.fresh_name || onto_input;
    QString target = onto_input ? ensure_unique_output_path(req.output) : req.output;
    for (int attempt = 0;; ++attempt) {
        const fsafe::Result moved = fsafe::commit_file(finished.path(), target, !fresh);
        if (moved) {
            finished.release();
            return target;
        }
        if (!fresh || !fsafe::entry_exists(finished.path()) || attempt >= 20 || !fsafe::entry_exists(target))
            throw EngineError(moved.code, QStringLiteral("Không ghi được tệp"), target, moved.error);
        target = ensure_unique_output_path(req.output);
    }
}

// Copies the input with its times and permissions onto the output (through a temporary beside it).
QString copy_input(const Request &req)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(req.output);
    const int fd = ::open(native::encode(req.input).constData(), O_RDONLY | O_CLOEXEC);
    QFile in;
    if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không đọc được tệp"), req.input, fsafe::error_text(errno));
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không đọc được tệp"), req.input, in.errorString());
        temp.write(chunk);
    }
    struct stat st;
    if (::fstat(in.handle(), &st) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(temp.fd(), times) != 0 || ::fchmod(temp.fd(), st.st_mode & 07777) != 0)
            throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không ghi được tệp"), temp.path(),
                              fsafe::error_text(errno));
    }
    return place_result(temp, req);
}

CompressResult unchanged_result(const Request &req, std::int64_t input_size)
{
    if (native::same_file(req.input, req.output))
        return {{}, input_size, input_size, req.input};
    return {{}, input_size, input_size, copy_input(req)};
}

// Why a file does not meet the rules asked for (valid, within the file limit,
// no page over with the page rule on); empty when it does.
QString unmet_rules(const PageDetails &details, std::int64_t size, const Request &req)
{
    if (!details.valid)
        return details.summary_str;
    QStringList why;
    if (req.enforce_20mb && size > MAX_20MB_BYTES)
        why << QStringLiteral("nặng %1, trên giới hạn %2 của tệp").arg(format_bytes(size), FILE_LIMIT_TEXT);
    if (req.enforce_500kb_per_page && details.has_over_page)
        why << QStringLiteral("có %1 trang trên giới hạn %2 của trang")
                   .arg(details.over_pages.size())
                   .arg(format_bytes(req.max_page_size_bytes));
    return why.join(QStringLiteral("; "));
}

bool meets_rules(const PageDetails &details, std::int64_t size, const Request &req)
{
    return unmet_rules(details, size, req).isEmpty();
}

// A temporary of this call beside the output, reserved (created exclusively)
// for a pass to write.
fsafe::TempFile candidate(const Request &req)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(req.output);
    temp.close();
    return temp;
}

// The best candidate so far: a temporary file of this call, or one the call's
// levels share (never deleted here), or none (then the input stands for it).
// The input itself is never held here, so it is never deleted.
class Best {
public:
    explicit Best(std::int64_t input_size) : size_(input_size) {}
    bool has() const { return shared_ || !file_.empty(); }
    const QString &path() const { return shared_ ? shared_->path() : file_.path(); }
    std::int64_t size() const { return size_; }
    fsafe::TempFile &file() { return shared_ ? *shared_ : file_; }
    // Its page report when one was made.
    const std::optional<PageDetails> &details() const { return shared_ ? *shared_details_ : details_; }
    // Keeps the page report made of it (for a shared temporary, with the temporary).
    void keep_details(PageDetails details) { (shared_ ? *shared_details_ : details_) = std::move(details); }

    // Takes over a finished temporary; the previous best file is deleted.
    void take(fsafe::TempFile &&candidate, std::int64_t size, std::optional<PageDetails> details = std::nullopt)
    {
        file_ = std::move(candidate);
        shared_ = nullptr;
        size_ = size;
        details_ = std::move(details);
    }
    // Stands for a shared temporary, which stays when another takes its place;
    // its page report is kept in details.
    void take_shared(fsafe::TempFile &candidate, std::int64_t size, std::optional<PageDetails> &details)
    {
        file_.remove();
        shared_ = &candidate;
        shared_details_ = &details;
        size_ = size;
        details_.reset();
    }
    void drop()
    {
        file_.remove();
        shared_ = nullptr;
    }

private:
    fsafe::TempFile file_;
    fsafe::TempFile *shared_ = nullptr;
    std::optional<PageDetails> *shared_details_ = nullptr;
    std::int64_t size_;
    std::optional<PageDetails> details_;
};

CompressResult compress_once(const Request &req);

CompressResult compress_signed(const Request &req, std::int64_t input_size)
{
    if (!req.strip_signatures || native::same_file(req.input, req.output))
        return {Outcome::failure(ErrorCode::BadInput,
                                 QStringLiteral("Tệp có chữ ký số: chỉ được nén thành bản cần ký lại khi cho phép gỡ chữ ký")),
                input_size, input_size, req.output, CompressFailure::signed_input};
    fsafe::TempFile unsigned_copy = fsafe::TempFile::beside(req.output);
    try {
        mu::Document doc = open_pdf(req.input);
        mu::delete_signature_widgets(doc);
        mu::save_into(doc, unsigned_copy, {.garbage = 4, .compress = true, .clean = true});
    } catch (const std::exception &e) {
        const QString error = QStringLiteral("Lỗi tạo bản PDF cần ký lại: ") + EngineError::text_of(e);
        print_diagnostic(error);
        return {Outcome::failure(EngineError::code_of(e), error), input_size, 0, req.output, CompressFailure::failed};
    }
    const std::int64_t limit = req.max_page_size_bytes;
    const std::int64_t strict =
        std::min<std::int64_t>(limit, static_cast<std::int64_t>(std::floor(static_cast<double>(limit) * 0.7)));
    Request inner = req;
    inner.input = unsigned_copy.path();
    inner.strip_signatures = false;
    inner.shared = nullptr;   // another input: its own facts
    inner.max_page_size_bytes = strict;
    CompressResult result = compress_once(inner);
    if (!result.ok && strict < limit) {
        inner.max_page_size_bytes = limit;
        result = compress_once(inner);
    }
    result.orig_size = input_size;
    return result;
}

// Runs one image tier on the input into its temporary; true when the result meets the rules.
// The pass gives up once its images come to give_up_at bytes.
bool try_image_tier(const Request &req, const ImageTier &tier, const std::optional<std::set<int>> &targets,
                    const LateBound &give_up_at, InputFacts &facts, Best &best, std::size_t &best_over)
{
    fsafe::TempFile temp = candidate(req);
    if (!recompress_images(req.input, temp.path(), tier, req.progress_callback, targets, give_up_at, &facts))
        return false;
    const std::int64_t size = file_size(temp.path());
    bool compliant = true;
    std::size_t over = 0;
    std::optional<PageDetails> details;
    if (size > req.max_page_size_bytes) {
        details = get_pdf_page_details(temp.path(), req.max_page_size_bytes);
        compliant = meets_rules(*details, size, req);
        over = details->valid ? details->over_pages.size() : std::numeric_limits<std::size_t>::max();
    }
    if (compliant || over < best_over || (over == best_over && size < best.size())) {
        best.take(std::move(temp), size, std::move(details));
        best_over = over;
    }
    return compliant;
}

// Whether the written result may stand for the input; why not is also printed.
Outcome verify_result(const QString &path, int pages)
{
    try {
        mu::verify_pdf_file(path, pages);
        return {};
    } catch (const EngineError &e) {
        print_diagnostic(QStringLiteral("Lỗi kiểm tra PDF đã nén: ") + e.message());
        return Outcome::of(e);
    }
}

// What reading the input finds: its pages that cannot be read whole, for the
// failure line (empty when every page reads whole), and why a rewrite could
// not keep its protection ("" when it can). A damaged page is never
// rewritten: the passes would draw it white or clean the broken drawing away,
// and the result would pass every check.
struct InputReading {
    QString damaged;
    QString unkept_protection;
};

InputReading read_input(const QString &path)
{
    try {
        const mu::Document doc = open_pdf(path);
        return {pages::damaged_pages_text(doc), mu::unkept_protection(doc)};
    } catch (const std::exception &e) {
        return {EngineError::reason_of(e), {}};
    }
}

// Size, page report, damaged pages, protection and signature of the input.
void measure_input(const Request &req, RunShared &facts)
{
    if (facts.measured)
        return;
    facts.measured = true;
    facts.input_size = file_size(req.input);
    // Each reads a document of its own: the damage and signature checks run beside the page report.
    std::future<InputReading> reading = std::async(std::launch::async, [&req] { return read_input(req.input); });
    std::future<bool> is_signed = std::async(std::launch::async, [&req] {
        try {
            return sizing::_has_signature_field(req.input);
        } catch (const std::exception &) {
            return false;
        }
    });
    facts.details = get_pdf_page_details(req.input, req.max_page_size_bytes);
    const InputReading read = reading.get();
    const bool signature = is_signed.get();
    if (!facts.details.valid)
        return;
    facts.damaged = read.damaged;
    if (!facts.damaged.isEmpty())
        return;
    facts.unkept_protection = read.unkept_protection;
    facts.is_signed = signature;
}

// The lossless rewrite of the input, made once for all levels; null when it
// failed or is no smaller than the input.
fsafe::TempFile *lossless_of(const Request &req, RunShared &facts)
{
    if (!facts.lossless_tried) {
        facts.lossless_tried = true;
        fsafe::TempFile lossless = candidate(req);
        if (sizing::_compress_pdf_lossless(req.input, lossless.path())) {
            const std::int64_t size = file_size(lossless.path());
            if (size < facts.input_size) {
                facts.lossless = std::move(lossless);
                facts.lossless_size = size;
            }
        }
    }
    return facts.lossless.empty() ? nullptr : &facts.lossless;
}

// The page report of the best candidate (or the input when there is none),
// measured once per candidate.
const PageDetails &best_details(Best &best, const Request &req, const PageDetails &input_details)
{
    if (!best.has())
        return input_details;
    if (!best.details())
        best.keep_details(get_pdf_page_details(best.path(), req.max_page_size_bytes));
    return *best.details();
}

// Where the whole-document raster gives up: a picture total that could not
// make the file smaller. Before the last level only a result within the file
// limit counts (any other fails the level), and the pictures alone weigh less
// than the file they make.
std::int64_t raster_bound(const Request &req, std::int64_t best_size)
{
    if (req.last_level)
        return best_size;
    return std::min(best_size, MAX_20MB_BYTES + 1);
}

constexpr std::int64_t kNoBound = std::numeric_limits<std::int64_t>::max();

// The least the image pass's bound can be before the best candidate's page
// report is known (image_pass_bound).
std::int64_t least_image_pass_bound(const Request &req, bool file_over, bool page_over)
{
    return req.last_level || !file_over || page_over ? kNoBound : MAX_20MB_BYTES + 1;
}

// Where the image pass of a level gives up. Before the last level, a file
// still over the file limit after it fails the level, unless the per-page
// rebuild of its pages over the limit saves it. The image pass only makes
// pages smaller, so when neither the input nor the best candidate before it
// has a page over, its result is worth nothing once its images alone pass the
// file limit: the raster that follows is bounded by the file limit either way.
std::int64_t image_pass_bound(const Request &req, bool file_over, bool page_over, Best &best,
                              const PageDetails &input_details)
{
    const std::int64_t least = least_image_pass_bound(req, file_over, page_over);
    if (least != kNoBound && req.enforce_500kb_per_page && best_details(best, req, input_details).has_over_page)
        return kNoBound;
    return least;
}

// The lossless rewrite of a call, which becomes the best candidate, and the
// image pass's bound, which may depend on it. A rewrite this call has yet to
// make is made on a thread of its own while the image pass starts: the bound
// is known once the rewrite and its page report are done, and the image pass
// waits for it once its images reach the least the bound can be, and before
// it keeps its result, so it decides as if it had waited from the start.
// Nothing else touches the best candidate until then.
class RewriteAlongside {
public:
    template <typename BoundOf>
    RewriteAlongside(const Request &req, RunShared &facts, Best &best, bool wanted, BoundOf bound_of,
                     std::int64_t least_bound)
        : bound_(std::shared_future<std::int64_t>(), least_bound)
    {
        auto make = [&req, &facts, &best, wanted, bound_of] {
            if (wanted)
                if (fsafe::TempFile *lossless = lossless_of(req, facts))
                    best.take_shared(*lossless, facts.lossless_size, facts.lossless_details);
            return bound_of();
        };
        if (!wanted || facts.lossless_tried) {
            bound_ = known_bound(make());
            return;
        }
        std::promise<std::int64_t> known;
        bound_.value = known.get_future().share();
        thread_ = std::thread([this, make, known = std::move(known)]() mutable {
            try {
                known.set_value(make());
            } catch (...) {
                failure_ = std::current_exception();
                known.set_value(std::numeric_limits<std::int64_t>::max());
            }
        });
    }
    RewriteAlongside(const RewriteAlongside &) = delete;
    RewriteAlongside &operator=(const RewriteAlongside &) = delete;
    ~RewriteAlongside()
    {
        if (thread_.joinable())
            thread_.join();
    }

    const LateBound &bound() const { return bound_; }
    // Waits for the rewrite and hands back the memory its thread freed; what
    // stopped it is thrown here.
    void finish()
    {
        if (thread_.joinable()) {
            thread_.join();
            hand_back_freed_memory();
        }
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    LateBound bound_;
    std::exception_ptr failure_;
    std::thread thread_;
};

CompressResult compress_once(const Request &req)
{
    RunShared own;
    RunShared &facts = req.shared ? *req.shared : own;
    measure_input(req, facts);
    const std::int64_t input_size = facts.input_size;

    // Refuse what cannot be read.
    const PageDetails &details = facts.details;
    if (!details.valid)
        return {Outcome::failure(details.code, details.summary_str), input_size, 0, req.output,
                CompressFailure::unreadable_input};
    if (!facts.damaged.isEmpty())
        return {Outcome::failure(ErrorCode::Damaged, unreadable_pages_text(facts.damaged)), input_size, 0, req.output,
                CompressFailure::unreadable_input};
    const bool input_over = details.has_over_page;
    const bool file_over = req.enforce_20mb && input_size > MAX_20MB_BYTES;

    if (facts.is_signed)
        return compress_signed(req, input_size);

    const bool page_over = req.enforce_500kb_per_page && input_over;
    if (!req.compress_under_20mb && !file_over && !page_over)
        return unchanged_result(req, input_size);
    // Never written in the clear nor damaged in its place.
    if (!facts.unkept_protection.isEmpty())
        return {Outcome::failure(ErrorCode::BadInput,
                                 QStringLiteral("Không giữ được mã hoá của tệp khi ghi lại: ") + facts.unkept_protection),
                input_size, 0, req.output, CompressFailure::protection_not_kept};

    // Candidates: temporaries beside the output.
    Best best(input_size);
    std::optional<std::set<int>> targets;
    if (page_over) {
        targets.emplace();
        for (int page : details.over_pages)
            targets->insert(page - 1);
    }
    std::size_t best_over = details.over_pages.size();
    {
        RewriteAlongside lossless(req, facts, best, !page_over,
                                  [&] { return image_pass_bound(req, file_over, page_over, best, details); },
                                  least_image_pass_bound(req, file_over, page_over));
        for (const ImageTier &tier : whole_file_tiers(req.level, page_over))
            if (try_image_tier(req, tier, targets, lossless.bound(), facts.input_facts, best, best_over))
                break;
        lossless.finish();
    }

    // Rebuild the pages still over.
    const QString current = best.has() ? best.path() : req.input;
    const PageDetails current_details = best_details(best, req, details);
    if (req.enforce_500kb_per_page && current_details.has_over_page) {
        fsafe::TempFile temp = candidate(req);
        if (sizing::_compress_pdf_pages_targeted(current, temp.path(), req.max_page_size_bytes, req.level,
                                         req.progress_callback)) {
            const std::int64_t size = file_size(temp.path());
            best.take(std::move(temp), size);
        }
    }

    // Whole-document raster for a file still too large.
    if (file_over && (best.size() > MAX_20MB_BYTES || best.size() >= input_size)) {
        const ImageTier fallback = raster_fallback(req.level);
        fsafe::TempFile temp = candidate(req);
        if (raster_document(req.input, temp.path(), fallback, req.progress_callback, raster_bound(req, best.size()),
                            &facts.input_facts)) {
            const std::int64_t size = file_size(temp.path());
            if (size < best.size())
                best.take(std::move(temp), size);
        }
    }

    // Final check of what would be written.
    const std::int64_t final_size = best.has() ? best.size() : input_size;
    const QString unmet = unmet_rules(best_details(best, req, details), final_size, req);
    if (!unmet.isEmpty()) {
        best.drop();
        return {Outcome::failure(ErrorCode::TooLarge,
                                 QStringLiteral("Không nén đạt chuẩn ở mức %1: bản tốt nhất %2").arg(req.level).arg(unmet)),
                input_size, final_size, req.output, CompressFailure::not_compliant};
    }
    if (best.has() && (best.size() < input_size || input_over || file_over)) {
        // The result stands for the input: it must read back whole first.
        if (Outcome verified = verify_result(best.path(), details.total_pages); !verified) {
            best.drop();
            return {std::move(verified), input_size, final_size, req.output, CompressFailure::failed};
        }
        if (req.held_result) {
            *req.held_result = std::move(best.file());
            return {{}, input_size, final_size, req.output};
        }
        return {{}, input_size, final_size, place_result(best.file(), req)};
    }
    best.drop();
    return unchanged_result(req, input_size);
}

// Whether the automatic run goes on at level 3 before level 2, once level 1
// fell short: a file over the file limit without a page over the page limit,
// where each level is its image pass and its raster, level 3's both at a
// lower resolution and quality than level 2's. Level 2 meets the rules only
// where level 3 does too, so when level 3 falls short, level 2 need not run;
// when it meets them, level 2 runs after it, knowing what level 3's pictures
// weigh. Worth it where level 2 is likely to fall short too: where level 1's
// pictures, at the rate of the pages its pass reached, come to twice the file
// limit (level 2's weigh about half of level 1's or more). Elsewhere level 2
// runs first, as before: one that meets the rules needs no level 3.
bool strong_level_next(const Request &req, const RunShared &facts, const CompressResult &first)
{
    if (first.failure != CompressFailure::not_compliant || !facts.details.valid || facts.is_signed ||
        !req.enforce_20mb || facts.input_size <= MAX_20MB_BYTES ||
        (req.enforce_500kb_per_page && facts.details.has_over_page))
        return false;
    const auto &passes = facts.input_facts.written;
    return !passes.empty() && passes.front().carried_over_every_page() >= 2 * MAX_20MB_BYTES;
}

// Level 3, then level 2 when level 3 meets the rules: level 2's result when it
// meets them too, else level 3's.
CompressResult strong_level_before_middle(Request req)
{
    fsafe::TempFile strong_result;
    req.level = 3;
    req.last_level = true;   // its shortfall is the run's
    req.held_result = &strong_result;
    CompressResult strong = compress_once(req);
    if (!strong.ok)
        return strong;
    req.level = 2;
    req.last_level = false;
    req.held_result = nullptr;
    if (CompressResult middle = compress_once(req); middle.ok)
        return middle;
    strong.actual_output_path = place_result(strong_result, req);
    return strong;
}

}  // namespace

CompressResult compress_pdf_file(const QString &input_path, const QString &output_path, const CompressOptions &options)
{
    if (const native::Kind in = input_path.isEmpty() ? native::Kind::Missing : native::kind_of(input_path);
        in != native::Kind::File)
        return {in == native::Kind::Missing
                    ? Outcome::failure(ErrorCode::FileSystem,
                                       QStringLiteral("Không tìm thấy tệp '%1'").arg(native::shown(input_path)))
                    : Outcome::failure(ErrorCode::NotAFile, QStringLiteral("Không đọc được tệp '%1': %2")
                                                                .arg(native::shown(input_path), native::not_a_file(in))),
                0, 0, output_path, CompressFailure::unreadable_input};
    Request req;
    static_cast<CompressOptions &>(req) = options;
    req.input = input_path;
    req.output = options.ensure_unique ? ensure_unique_output_path(output_path) : output_path;
    // A link, a device or a FIFO at the output is never written through or replaced.
    fsafe::check(fsafe::check_regular_or_missing(req.output), QStringLiteral("Không ghi được tệp"), req.output);
    req.fresh_name = options.ensure_unique;
    if (!options.compression_level.is_auto()) {
        req.level = sizing::_parse_compression_level(options.compression_level);
        return compress_once(req);
    }
    RunShared shared;
    req.shared = &shared;
    CompressResult result;
    for (int level = 1; level <= 3; ++level) {
        if (level == 2 && strong_level_next(req, shared, result))
            return strong_level_before_middle(req);
        req.level = level;
        req.last_level = level == 3;
        result = compress_once(req);
        if (result.ok)
            break;
    }
    return result;
}
