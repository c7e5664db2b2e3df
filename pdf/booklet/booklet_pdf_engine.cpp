// The booklet engine's run: the options checked, the scans cut and ordered,
// the output pages composed and written; the facts about an input.
#include "pdf/booklet/booklet_pdf_engine.h"

#include "base/native_names.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_forget.h"
#include "mupdf/mupdf_pages.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace booklet {

const std::vector<std::pair<std::string, std::string>> PDF_METADATA_STAMP = {
    {"Title", "Hồ Sơ Đảng Viên - VELMORAN"},
    {"Author", "VELMORAN"},
    {"Subject", "Chuẩn hóa & Xử lý Hồ sơ Tự động"},
    {"Keywords", "Velmoran, PDF, Hồ Sơ Đảng Viên"},
    {"Creator", "VELMORAN"},
    {"Producer", "VELMORAN"},
};

using detail::fail;

// ---- options ----

void refuse_option(const char *message) { fail(message); }

// True for the two modes that set pieces side by side. _build_output then groups the reading order
// with _output_units instead of giving each piece its own page.
bool ProcessingOptions::paired_output() const
{
    return output_mode == OutputMode::PairedSpreads || output_mode == OutputMode::LandscapePairs;
}

void ProcessingOptions::validate() const
{
    // isfinite comes first because NaN fails both comparisons and would otherwise pass. The bounds
    // 5 and 95 themselves are accepted.
    if (!std::isfinite(cut_percent) || cut_percent < 5.0 || cut_percent > 95.0)
        fail("cut_percent must be between 5 and 95.");
    // Either bound may be absent. A bound that is present must be at least 1, so 0 or a negative
    // value fails here, before the ordering check below.
    if ((content_page_start && *content_page_start < 1) || (content_page_end && *content_page_end < 1))
        fail("Content page range values must be positive integers.");
    // Checked only when both bounds are given. Equal bounds, for example 3 and 3, pass.
    if (content_page_start && content_page_end && *content_page_start > *content_page_end)
        fail("content_page_start cannot exceed content_page_end.");
}

namespace detail {

void _notify(const RunControl &control, const QString &message, double fraction)
{
    // Cancellation is checked before the step is reported, so a cancelled run stops without
    // showing the step it was about to report.
    control.stop_if_cancelled();
    // The fraction is clamped to 0..1 and floored to a percent. For example, 0.08 + 0.2 * 5 / 10 =
    // 0.18 reports step 18 of 100.
    control.step(static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100)), 100, message);
}

}  // namespace detail

// ---- facts about an input ----

namespace {

template <typename Fn>
auto engine_call(Fn &&fn) -> decltype(fn())
{
    // Lets the engine's own PdfEngineError and RunCancelled through unchanged. Any other
    // std::exception becomes a PdfEngineError prefixed with its what() text, under the code
    // EngineError::code_of finds. Anything else becomes a PdfEngineError with ErrorCode::Failed.
    try {
        return fn();
    } catch (const PdfEngineError &) {
        throw;
    } catch (const RunCancelled &) {
        throw;
    } catch (const std::exception &e) {
        throw PdfEngineError(QStringLiteral("PDF processing failed: ") + QString::fromUtf8(e.what()),
                             EngineError::code_of(e));
    } catch (...) {
        throw PdfEngineError(QStringLiteral("PDF processing failed: unknown error"), ErrorCode::Failed);
    }
}

// MuPDF's failure on a scan, told by the file and page it met.
[[noreturn]] void fail_on_scan(const QString &input, int scan, const mu::MuError &e)
{
    // scan is zero-based, so scan 0 is named page 1. MuPDF's code and message are carried into the
    // EngineError together with the input path.
    throw EngineError(e.code(), QStringLiteral("Không đọc được trang %1 của tệp").arg(scan + 1), input, e.message());
}

}  // namespace

PdfInfo read_pdf_info(const QString &path)
{
    return engine_call([&] {
        // Opens the input, records each scan's rotation and recommended split, and then lets the
        // document go before the file facts are read.
        auto [doc, input] = detail::_open_document(path);
        PdfInfo info;
        info.scan_pages = doc.page_count();
        {
            // The index lives only as long as the loop that looks pages up by number, so it is
            // gone before the document is released below.
            const mu::PageIndex index(doc);
            for (int i = 0; i < info.scan_pages; ++i) {
                const mu::PageGeometry g = mu::page_geometry(doc, i);
                // The rotation is normalised into 0..359, so -90 is recorded as 270.
                info.page_rotations.push_back(static_cast<int>(detail::rotation_mod_360(g.rotation)));
                info.page_split_modes.push_back(
                    detail::_recommend_split_mode(g.displayed.width(), g.displayed.height()));
            }
        }
        // Assigning an empty Document releases the source before the file's names and size are
        // read.
        doc = mu::Document();
        const QFileInfo file(input);
        info.path = input;
        info.file_name = file.fileName();
        info.folder = file.absolutePath();
        // A size that cannot be read is reported as 0 rather than failing the call.
        info.size_bytes = native::file_size(input).value_or(0);
        // Every scan holds two content pages. 6 scans give 12, a multiple of four and so a
        // standard booklet; 5 scans give 10, which is not.
        info.source_content_pages = 2 * info.scan_pages;
        info.is_standard_booklet = info.source_content_pages % 4 == 0;
        info.suggested_split_mode = info.page_split_modes.front();
        return info;
    });
}

// ---- the run ----

namespace {

using detail::_extract_pair;
using detail::_notify;
using detail::_output_units;
using detail::_write_atomic;
using detail::ContentPage;
using detail::is_flipped;
using detail::keep_page_range;
using detail::keep_whole_scans;
using detail::post_rotation_angle;
using detail::PreparedContent;
using detail::refuse_damaged_scans;
using detail::resolved_split;
using detail::ScanPage;

PreparedContent _prepare_content(const mu::Document &source, const QString &input, const ProcessingOptions &o,
                                 const RunControl &control)
{
    // Loads and normalises every scan, refusing the run if any scan fails to read. It then cuts
    // each scan into two pieces appended to c.pieces, puts the pieces into booklet reading order,
    // and applies the whole-scan and page-range options to that order. Progress runs 8% to 28%
    // while loading and 28% to 50% while cutting.
    PreparedContent c;
    const int scans = source.page_count();
    std::vector<int> damaged;
    std::string first_fault;
    for (int i = 0; i < scans; ++i) {
        mu::PageReading reading = source.read_page(i);
        // A picture or font that warns as it loads warns for the first scan
        // that loads it only: let go of what is stored, so that every scan
        // drawing it is known to warn of it, as the output's page may be the first.
        if (!reading.warnings.empty())
            mu::forget_stored(source);
        // A faulty scan is only recorded here, so every damaged scan is known before the run is
        // refused. Only the first fault's text is kept, for the message.
        if (!reading.fault.empty()) {
            damaged.push_back(i);
            if (first_fault.empty())
                first_fault = reading.fault;
        } else {
            c.scans.push_back(detail::_normalize_page(source, i));
            c.scan_warnings.push_back(std::move(reading.warnings));
        }
        _notify(control, QStringLiteral("Normalizing source page %1/%2").arg(i + 1).arg(scans),
                0.08 + 0.2 * (i + 1) / scans);
    }
    // This refuses the run when any scan was damaged. Past this call, c.scans and c.scan_warnings
    // hold one entry per scan, and index i is scan i.
    refuse_damaged_scans(input, damaged, first_fault);

    std::vector<ResolvedSplitMode> splits;
    for (const ScanPage &scan : c.scans)
        splits.push_back(resolved_split(o.split_mode, scan));
    // Auto rotation is decided from the first scan's split alone and then applied to every scan.
    const RotationMode rotation_mode = resolve_rotation_mode(o.rotation_mode, splits.front());

    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < scans; ++i) {
        const ResolvedSplitMode split = splits[static_cast<size_t>(i)];
        // _extract_pair appends both halves to c.pieces and returns their indexes in reading
        // order. is_flipped decides for each scan whether it gets the extra half turn.
        pairs.push_back(_extract_pair(c.scans[static_cast<size_t>(i)], split, is_flipped(rotation_mode, i),
                                      post_rotation_angle(o.post_rotation_mode, split), o.split_ratio(), c.pieces));
        _notify(control, QStringLiteral("Cutting source page %1/%2").arg(i + 1).arg(scans),
                0.28 + 0.22 * (i + 1) / scans);
    }

    // The full reading order is built from the per-scan pairs first, so keep_whole_scans and
    // keep_page_range act on all of it.
    c.order = detail::_reorder_booklet_halves(pairs, o.half_order);
    keep_whole_scans(c, o);
    keep_page_range(c.order, o);
    return c;
}

mu::Placement placement(const mu::Document &source, const ContentPage &piece, const Rect &target)
{
    const Rect &clip = piece.clip;
    // Maps the piece's clip, taken in its normalised scan, onto target on the output page and
    // keeps the piece's rotation. The scan is named by its index in source.
    return mu::Placement{&source,
                         piece.source_scan_index,
                         mu::PageBox{clip.x0, clip.y0, clip.x1, clip.y1},
                         mu::PageBox{target.x0, target.y0, target.x1, target.y1},
                         piece.rotation};
}

void _append_single(mu::PageComposer &out, const mu::Document &source, const ContentPage &piece)
{
    // The output page is exactly the piece's size, so the piece fills it from the origin.
    out.add_page(piece.width, piece.height, {placement(source, piece, Rect{0, 0, piece.width, piece.height})});
}

void _append_pair(mu::PageComposer &out, const mu::Document &source, const ContentPage &left,
                  const ContentPage &right)
{
    // Widths add and the taller piece sets the height; the shorter piece is centred vertically.
    // Left 300x400 and right 300x420 make a 600x420 page, with the left piece at y 10 to 410 and
    // the right at y 0 to 420.
    const double w = left.width + right.width;
    const double h = std::max(left.height, right.height);
    const double yl = (h - left.height) / 2, yr = (h - right.height) / 2;
    out.add_page(w, h,
                 {placement(source, left, Rect{0, yl, left.width, yl + left.height}),
                  placement(source, right, Rect{left.width, yr, w, yr + right.height})});
}

// What reading the scans of pieces warned of, each warning once.
std::vector<std::string> warnings_of(const PreparedContent &c, const std::vector<int> &pieces)
{
    std::vector<std::string> warnings;
    // Warnings are kept in first-seen order and only once, even when two pieces come from the same
    // scan.
    for (const int index : pieces) {
        const int scan = c.pieces[static_cast<size_t>(index)].source_scan_index;
        for (const std::string &warning : c.scan_warnings[static_cast<size_t>(scan)])
            if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end())
                warnings.push_back(warning);
    }
    return warnings;
}

// Composes the output pages; returns, by page, the warnings of the scans it draws.
mu::SourceWarnings _build_output(mu::PageComposer &out, const mu::Document &source, const PreparedContent &c,
                                 const ProcessingOptions &o, const RunControl &control)
{
    const auto piece = [&](int index) -> const ContentPage & { return c.pieces[static_cast<size_t>(index)]; };
    mu::SourceWarnings pages;
    if (o.paired_output()) {
        // Each unit becomes one output page: two pieces side by side, or one piece alone, as
        // _output_units grouped them. Progress runs 55% to 85%.
        const auto units = _output_units(c);
        const int total = static_cast<int>(units.size());
        for (int j = 0; j < total; ++j) {
            const auto &unit = units[static_cast<size_t>(j)];
            if (unit.size() == 2)
                _append_pair(out, source, piece(unit[0]), piece(unit[1]));
            else
                _append_single(out, source, piece(unit[0]));
            // pages gains exactly one entry per composed page, in order. _write_atomic checks the
            // written file against this count and these warnings.
            pages.push_back(warnings_of(c, unit));
            _notify(control, QStringLiteral("Merging output page %1/%2").arg(j + 1).arg(total),
                    0.55 + 0.3 * (j + 1) / total);
        }
    } else {
        // In single-page modes every piece of the reading order gets its own page, so the output
        // has as many pages as c.order.
        const int total = static_cast<int>(c.order.size());
        for (int j = 0; j < total; ++j) {
            _append_single(out, source, piece(c.order[static_cast<size_t>(j)]));
            pages.push_back(warnings_of(c, {c.order[static_cast<size_t>(j)]}));
            _notify(control, QStringLiteral("Creating output page %1/%2").arg(j + 1).arg(total),
                    0.55 + 0.3 * (j + 1) / total);
        }
    }
    return pages;
}

ProcessingResult run(const QString &input_path, const QString &output_path, const ProcessingOptions &o,
                     bool overwrite, const RunControl &control)
{
    // Options are checked before the input is opened, so bad options fail without touching any
    // file.
    o.validate();
    _notify(control, QStringLiteral("Opening PDF"), 0.02);
    auto [source, input] = detail::_open_document(input_path);
    // Counted before any scan is read. With 5 scans, the 10 content pages fail here unless
    // allow_nonstandard_page_count is set.
    const int content_pages = 2 * source.page_count();
    if (content_pages % 4 != 0 && !o.allow_nonstandard_page_count)
        fail("Booklet content page count must be a multiple of four.");

    // The source's pages are found by number until its page tree gives way.
    auto index = std::make_unique<mu::PageIndex>(source);
    const PreparedContent content = _prepare_content(source, input, o, control);

    // The output is the source document rebuilt: its pages give way to the
    // composed ones, which draw the scans without copying their pictures.
    mu::SourceWarnings composed;
    {
        mu::PageComposer composer(source);
        try {
            composed = _build_output(composer, source, content, o, control);
        } catch (const mu::PlacementError &e) {
            // A placement that fails is reported against the scan it drew from, together with the
            // input path.
            fail_on_scan(input, e.source_page(), e);
        }
        // The index is dropped before finish(), which replaces the source's pages with the
        // composed ones.
        index.reset();
        composer.finish();
    }
    // After composing, the source document is the output; output is only another name for it.
    mu::Document &output = source;
    // An empty output_path selects the default name beside the input.
    const QString destination =
        output_path.isEmpty() ? detail::_default_output_path(input) : detail::_normalize_output_path(output_path);

    // A cancel asked for during composing is honoured here, before the run enters its committing
    // phase.
    control.stop_if_cancelled();
    control.enter(RunPhase::Committing);   // from here on the result is written whatever is asked
    _notify(control, QStringLiteral("Writing output PDF"), 0.92);
    ProcessingResult result;
    // The composed warnings tell _write_atomic which warnings each page may show when the written
    // file is read back.
    result.size_bytes = _write_atomic(output, destination, input, overwrite, composed);
    result.output_path = destination;
    result.output_pages = output.page_count();
    // logical_pages counts pieces in the final reading order, after whole scans and the page range
    // are applied. output_pages counts composed pages, which is fewer in paired modes.
    result.logical_pages = static_cast<int>(content.order.size());
    result.source_content_pages = content_pages;
    return result;
}

}  // namespace

ProcessingResult process_pdf(const QString &input_path, const QString &output_path,
                             const std::optional<ProcessingOptions> &options, bool overwrite,
                             const RunControl &control)
{
    // Missing options mean the defaults. Failures of the run reach the caller through engine_call,
    // as PdfEngineError or RunCancelled.
    const ProcessingResult result = engine_call(
        [&] { return run(input_path, output_path, options.value_or(ProcessingOptions{}), overwrite, control); });
    // The output is in place: a callback failing on the last report no longer
    // turns the finished run into a failure.
    try {
        _notify(control, QStringLiteral("Completed"), 1.0);
    } catch (...) {
    }
    return result;
}

}  // namespace booklet
