#include "pdf/booklet/booklet_pdf_engine.h"

#include "base/name_text.h"

#include "base/file_safety.h"
#include "base/native_names.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

namespace {

[[noreturn]] void fail(const char *message) { throw PdfEngineError(QString::fromUtf8(message)); }

// Angle (counter-clockwise as viewed) given to every cut half of a scan.
int post_rotation_angle(PostRotationMode mode, ResolvedSplitMode split)
{
    switch (mode) {
    case PostRotationMode::Clockwise: return 90;
    case PostRotationMode::Counterclockwise: return 270;
    case PostRotationMode::Rotate180: return 180;
    case PostRotationMode::None: return 0;
    case PostRotationMode::Auto: break;
    }
    return split == ResolvedSplitMode::TopBottom ? 90 : 0;
}

int cover_angle(CoverRotationMode mode)
{
    switch (mode) {
    case CoverRotationMode::Rotate90Clockwise: return 90;
    case CoverRotationMode::Rotate90Counterclockwise: return 270;
    case CoverRotationMode::Rotate180: return 180;
    case CoverRotationMode::PreserveVisualOrientation: break;
    }
    return 0;
}

// Whether the scan numbered scan_index + 1 gets an extra half turn.
bool is_flipped(RotationMode rotation_mode, int scan_index)
{
    const int number = scan_index + 1;
    switch (rotation_mode) {
    case RotationMode::All: return true;
    case RotationMode::Even: return number % 2 == 0;
    case RotationMode::Odd: return number % 2 == 1;
    case RotationMode::Auto:
    case RotationMode::None: break;
    }
    return false;
}

// ---- file names ----

QString file_name_of(const QString &path) { return QFileInfo(path).fileName(); }

bool is_pdf_name(const QString &path)
{
    return split_ext(file_name_of(path)).second.compare(".pdf", Qt::CaseInsensitive) == 0;
}

QString expand_home(const QString &path)
{
    if (path == "~")
        return QDir::homePath();
    if (path.startsWith("~/"))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool exists(const QString &path) { return native::kind_of(path) != native::Kind::Missing; }

// Absolute, with links resolved as far as the path exists.
QString resolved(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    if (exists(info.filePath()))
        return native::canonical_path(info.filePath());
    const QString folder = info.absolutePath();
    if (exists(folder))
        return native::canonical_path(folder) + QLatin1Char('/') + info.fileName();
    return info.absoluteFilePath();
}

bool same_file(const QString &a, const QString &b) { return a == b || native::same_file(a, b); }

// What the input is when it is no regular file, in the engine's words.
const char *input_kind(native::Kind kind)
{
    switch (kind) {
    case native::Kind::Folder: return "Input PDF is a folder, not a file.";
    case native::Kind::Fifo: return "Input PDF is a FIFO, not a regular file.";
    case native::Kind::Socket: return "Input PDF is a socket, not a regular file.";
    case native::Kind::Device: return "Input PDF is a device, not a regular file.";
    default: return "Input PDF does not exist.";
    }
}

// Top-left coordinates of rect (given in a w x h page) after turning the page
// clockwise by r degrees.
Rect turn_clockwise(const Rect &r, double w, double h, int degrees)
{
    switch (degrees) {
    case 90: return Rect{h - r.y1, r.x0, h - r.y0, r.x1};
    case 180: return Rect{w - r.x1, h - r.y1, w - r.x0, h - r.y0};
    case 270: return Rect{r.y0, w - r.x1, r.y1, w - r.x0};
    default: return r;
    }
}

// A rotation attribute in 0 <= r < 360.
double rotation_mod_360(double rotation)
{
    const double r = std::fmod(rotation, 360.0);
    return r < 0 ? r + 360.0 : r;
}

QString number_text(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<long long>(v));
    return QString::number(v, 'g', 7);   // PDF reals are floats
}

}  // namespace

// ---- options ----

void refuse_option(const char *message) { fail(message); }

bool ProcessingOptions::paired_output() const
{
    return output_mode == OutputMode::PairedSpreads || output_mode == OutputMode::LandscapePairs;
}

void ProcessingOptions::validate() const
{
    if (!std::isfinite(cut_percent) || cut_percent < 5.0 || cut_percent > 95.0)
        fail("cut_percent must be between 5 and 95.");
    if ((content_page_start && *content_page_start < 1) || (content_page_end && *content_page_end < 1))
        fail("Content page range values must be positive integers.");
    if (content_page_start && content_page_end && *content_page_start > *content_page_end)
        fail("content_page_start cannot exceed content_page_end.");
}

// ---- geometry ----

std::pair<Rect, Rect> calculate_split_rectangles(double page_width, double page_height, ResolvedSplitMode split_mode,
                                                 double split_ratio)
{
    if (!std::isfinite(page_width) || !std::isfinite(page_height) || !std::isfinite(split_ratio))
        fail("Invalid split dimensions or ratio.");
    if (page_width <= 0 || page_height <= 0)
        fail("Page dimensions must be positive.");
    if (split_ratio <= 0 || split_ratio >= 1)
        fail("split_ratio must be between 0 and 1.");
    std::pair<Rect, Rect> rects;
    if (split_mode == ResolvedSplitMode::TopBottom) {
        const double cut = page_height * split_ratio;
        rects = {Rect{0, 0, page_width, cut}, Rect{0, cut, page_width, page_height}};
    } else if (split_mode == ResolvedSplitMode::LeftRight) {
        const double cut = page_width * split_ratio;
        rects = {Rect{0, 0, cut, page_height}, Rect{cut, 0, page_width, page_height}};
    } else {
        fail(OptionVocabulary<ResolvedSplitMode>::unknown);
    }
    detail::_validate_clip(rects.first, page_width, page_height);
    detail::_validate_clip(rects.second, page_width, page_height);
    return rects;
}

namespace detail {

void _notify(const RunControl &control, const QString &message, double fraction)
{
    control.stop_if_cancelled();
    control.step(static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100)), 100, message);
}

QString _validate_input_path(const QString &path)
{
    const QString expanded = expand_home(path);
    if (!is_pdf_name(expanded))
        fail("Input must have a .pdf extension.");
    if (const native::Kind kind = native::kind_of(expanded); kind != native::Kind::File)
        fail(input_kind(kind));
    return native::canonical_path(expanded);
}

std::pair<mu::Document, QString> _open_document(const QString &path)
{
    const QString input = _validate_input_path(path);
    mu::Document doc;
    try {
        doc = mu::Document::open(native::path(input));
    } catch (const mu::MuError &) {
        fail("Cannot open the input PDF; it may be corrupt.");
    }
    if (!doc.is_pdf())
        fail("Input is not a valid PDF.");
    if (doc.needs_password())
        fail("Password-protected PDFs must be unlocked first.");
    int pages = 0;
    try {
        pages = doc.page_count();
    } catch (const mu::MuError &) {
        fail("Cannot open the input PDF; it may be corrupt.");
    }
    if (pages <= 0)
        fail("Input PDF contains no pages.");
    return {std::move(doc), input};
}

ResolvedSplitMode _recommend_split_mode(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        fail("Invalid PDF page dimensions.");
    return height > width ? ResolvedSplitMode::TopBottom : ResolvedSplitMode::LeftRight;
}

void _validate_clip(const Rect &clip, double page_width, double page_height)
{
    constexpr double tol = 0.01;
    const bool finite = std::isfinite(clip.x0) && std::isfinite(clip.y0) && std::isfinite(clip.x1) &&
                        std::isfinite(clip.y1) && std::isfinite(page_width) && std::isfinite(page_height);
    if (!finite || clip.x0 < -tol || clip.y0 < -tol || clip.x1 > page_width + tol || clip.y1 > page_height + tol ||
        !(clip.x1 > clip.x0) || !(clip.y1 > clip.y0))
        fail("A calculated crop rectangle leaves the normalized page.");
}

ScanPage _normalize_page(const mu::Document &source, int page_index)
{
    const mu::PageGeometry g = mu::page_geometry(source, page_index);
    const int number = page_index + 1;
    const double r = rotation_mod_360(g.rotation);
    if (r != 0 && r != 90 && r != 180 && r != 270)
        throw PdfEngineError(
            QStringLiteral("Unsupported rotation metadata on source page %1: %2.").arg(number).arg(number_text(r)));
    const int turn = static_cast<int>(r);
    // MuPDF scales such a page, or shows a box under a point as a unit square.
    if (g.user_unit != 1)
        throw PdfEngineError(
            QStringLiteral("Unsupported /UserUnit on source page %1: %2.").arg(number).arg(number_text(g.user_unit)));
    if (g.media_box.width() < 1 || g.media_box.height() < 1)
        throw PdfEngineError(QStringLiteral("Media box of source page %1 is too small: %2 x %3 points.")
                                 .arg(number)
                                 .arg(number_text(g.media_box.width()), number_text(g.media_box.height())));

    // The crop box in top-left coordinates of the media box, then turned with the page.
    const mu::PageBox &m = g.media_box, &c = g.crop_box;
    const Rect crop{c.x0 - m.x0, m.y1 - c.y1, c.x1 - m.x0, m.y1 - c.y0};
    const bool sideways = turn == 90 || turn == 270;
    const double turned_w = sideways ? m.height() : m.width();
    const double turned_h = sideways ? m.width() : m.height();
    const Rect visible = turn_clockwise(crop, m.width(), m.height(), turn);
    _validate_clip(visible, turned_w, turned_h);

    // The upright page shows the visible clip at its own size; MuPDF must
    // display the source at that size, or the clips would land elsewhere.
    const ScanPage page{page_index, visible.width(), visible.height(), 0};
    if (std::fabs(page.width - g.displayed.width()) > 0.05 || std::fabs(page.height - g.displayed.height()) > 0.05)
        fail("Displayed page dimensions changed during normalization.");
    return page;
}

ContentPage _create_page_from_clip(const ScanPage &source_page, const Rect &clip, int rotation, int region_number,
                                   std::vector<ContentPage> &destination)
{
    if (source_page.rotation != 0)
        fail("A page must be normalized before it can be cropped.");
    _validate_clip(clip, source_page.width, source_page.height);
    const int angle = ((rotation % 360) + 360) % 360;
    if (angle % 90 != 0)
        fail("Unsupported final page rotation.");
    const bool sideways = angle == 90 || angle == 270;
    ContentPage piece;
    piece.page_index = static_cast<int>(destination.size());
    piece.source_scan_index = source_page.scan_index;
    piece.region_number = region_number;
    piece.width = sideways ? clip.height() : clip.width();
    piece.height = sideways ? clip.width() : clip.height();
    piece.clip = clip;
    piece.rotation = angle;
    destination.push_back(piece);
    return piece;
}

std::vector<int> _reorder_booklet_halves(const std::vector<std::pair<int, int>> &pairs, HalfOrder half_order)
{
    const int scans = static_cast<int>(pairs.size());
    const int n = 2 * scans;
    std::vector<int> order(static_cast<size_t>(n), -1);
    for (int i = 0; i < scans; ++i) {
        auto [a, b] = pairs[static_cast<size_t>(i)];
        if (half_order == HalfOrder::RightFirst)
            std::swap(a, b);
        const int page_a = i % 2 == 0 ? n - i : i + 1;
        const int page_b = i % 2 == 0 ? i + 1 : n - i;
        order[static_cast<size_t>(page_a - 1)] = a;
        order[static_cast<size_t>(page_b - 1)] = b;
    }
    return order;
}

QString _default_output_path(const QString &source)
{
    const QFileInfo info(source);
    const QDir folder = info.absoluteDir();
    const QString stem = split_ext(info.fileName()).first;
    QString candidate = folder.filePath(stem + "_DaXuLy.pdf");
    for (int counter = 1; exists(candidate); ++counter)
        candidate = folder.filePath(stem + QStringLiteral("_DaXuLy_%1.pdf").arg(counter, 2, 10, QLatin1Char('0')));
    return candidate;
}

QString _normalize_output_path(const QString &path)
{
    QString out = expand_home(path);
    if (!is_pdf_name(out))
        out += ".pdf";
    // The folder's links are resolved; a link at the output itself is kept, so
    // the write refuses it instead of replacing whatever it points to.
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(out)));
    if (native::kind_of(info.filePath(), false) == native::Kind::Link)
        return resolved(info.absolutePath()) + QLatin1Char('/') + info.fileName();
    return resolved(out);
}

void _commit_output(const QString &temp, const QString &destination, bool overwrite)
{
    if (!overwrite && exists(destination))
        fail("Output was created by another process.");
    // Without overwrite the move itself refuses a taken name, so a file made
    // after the test above is not replaced either. The temporary was flushed
    // when closed; a new output's name is not (the source stays as it was).
    const fsafe::Result moved = fsafe::move_into_place(temp, destination, overwrite);
    if (!moved) {
        if (!overwrite && exists(destination))
            fail("Output was created by another process.");
        throw EngineError(QStringLiteral("cannot move the finished file into place"), {}, moved.error);
    }
}

}  // namespace detail

// ---- facts about an input ----

namespace {

template <typename Fn>
auto engine_call(Fn &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const PdfEngineError &) {
        throw;
    } catch (const RunCancelled &) {
        throw;
    } catch (const std::exception &e) {
        throw PdfEngineError(QStringLiteral("PDF processing failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        throw PdfEngineError(QStringLiteral("PDF processing failed: unknown error"));
    }
}

}  // namespace

PdfInfo read_pdf_info(const QString &path)
{
    return engine_call([&] {
        auto [doc, input] = detail::_open_document(path);
        PdfInfo info;
        info.scan_pages = doc.page_count();
        {
            const mu::PageIndex index(doc);
            for (int i = 0; i < info.scan_pages; ++i) {
                const mu::PageGeometry g = mu::page_geometry(doc, i);
                info.page_rotations.push_back(static_cast<int>(rotation_mod_360(g.rotation)));
                info.page_split_modes.push_back(
                    detail::_recommend_split_mode(g.displayed.width(), g.displayed.height()));
            }
        }
        doc = mu::Document();
        const QFileInfo file(input);
        info.path = input;
        info.file_name = file.fileName();
        info.folder = file.absolutePath();
        info.size_bytes = native::file_size(input).value_or(0);
        info.source_content_pages = 2 * info.scan_pages;
        info.is_standard_booklet = info.source_content_pages % 4 == 0;
        info.suggested_split_mode = info.page_split_modes.front();
        return info;
    });
}

// ---- the run ----

namespace {

using detail::_notify;
using detail::ContentPage;
using detail::ScanPage;

struct PreparedContent {
    std::vector<ScanPage> scans;
    std::vector<ContentPage> pieces;   // every piece made; order points into it
    std::vector<int> order;            // reading order
};

std::pair<int, int> _extract_pair(const ScanPage &scan, ResolvedSplitMode split, bool flipped, int post_angle,
                                  double split_ratio, std::vector<ContentPage> &pieces)
{
    const auto [first, second] = calculate_split_rectangles(scan.width, scan.height, split, split_ratio);
    const int angle = (post_angle + (flipped ? 180 : 0)) % 360;
    const int r1 = detail::_create_page_from_clip(scan, first, angle, 1, pieces).page_index;
    const int r2 = detail::_create_page_from_clip(scan, second, angle, 2, pieces).page_index;
    // After a half turn the bottom or right half comes first.
    return flipped ? std::pair{r2, r1} : std::pair{r1, r2};
}

ResolvedSplitMode resolved_split(SplitMode mode, const ScanPage &scan)
{
    switch (mode) {
    case SplitMode::TopBottom: return ResolvedSplitMode::TopBottom;
    case SplitMode::LeftRight: return ResolvedSplitMode::LeftRight;
    case SplitMode::Auto: break;
    }
    return detail::_recommend_split_mode(scan.width, scan.height);
}

int _create_intact_page(const ScanPage &scan, int angle, std::vector<ContentPage> &pieces)
{
    return detail::_create_page_from_clip(scan, Rect{0, 0, scan.width, scan.height}, angle, 0, pieces).page_index;
}

void keep_whole_scans(PreparedContent &c, const ProcessingOptions &o)
{
    const int last = static_cast<int>(c.scans.size()) - 1;
    const bool first_whole = o.keep_first_source_page_intact;
    const bool last_whole = o.keep_last_source_page_intact && !(first_whole && last == 0);
    if (!first_whole && !last_whole)
        return;
    std::erase_if(c.order, [&](int index) {
        const int scan = c.pieces[static_cast<size_t>(index)].source_scan_index;
        return (first_whole && scan == 0) || (last_whole && scan == last);
    });
    const int angle = cover_angle(o.cover_rotation_mode);
    if (first_whole)
        c.order.insert(c.order.begin(), _create_intact_page(c.scans.front(), angle, c.pieces));
    if (last_whole)
        c.order.push_back(_create_intact_page(c.scans.back(), angle, c.pieces));
}

void keep_page_range(std::vector<int> &order, const ProcessingOptions &o)
{
    const auto count = static_cast<std::int64_t>(order.size());
    const std::int64_t start = o.content_page_start.value_or(1);
    const std::int64_t end = o.content_page_end.value_or(count);
    if (start > count || end > count)
        throw PdfEngineError(QStringLiteral("Content page range must be within 1..%1.").arg(count));
    order = std::vector<int>(order.begin() + (start - 1), order.begin() + end);
}

// Refuses the run when scans could not be read whole: a page MuPDF cannot
// load or interpret would come out white or short of what it draws.
void refuse_damaged_scans(const std::vector<int> &damaged, const std::string &first_fault)
{
    if (damaged.empty())
        return;
    const QString fault = QString::fromStdString(first_fault);
    if (damaged.size() == 1)
        throw PdfEngineError(QStringLiteral("Source page %1 is damaged: %2").arg(damaged.front() + 1).arg(fault));
    QStringList numbers;
    for (int page : damaged)
        numbers << QString::number(page + 1);
    throw PdfEngineError(QStringLiteral("Source pages %1 are damaged (page %2: %3)")
                             .arg(numbers.join(QStringLiteral(", ")))
                             .arg(damaged.front() + 1)
                             .arg(fault));
}

PreparedContent _prepare_content(const mu::Document &source, const ProcessingOptions &o,
                                 const RunControl &control)
{
    PreparedContent c;
    const int scans = source.page_count();
    std::vector<int> damaged;
    std::string first_fault;
    for (int i = 0; i < scans; ++i) {
        if (const std::string fault = source.page_fault(i); !fault.empty()) {
            damaged.push_back(i);
            if (first_fault.empty())
                first_fault = fault;
        } else {
            c.scans.push_back(detail::_normalize_page(source, i));
        }
        _notify(control, QStringLiteral("Normalizing source page %1/%2").arg(i + 1).arg(scans),
                0.08 + 0.2 * (i + 1) / scans);
    }
    refuse_damaged_scans(damaged, first_fault);

    std::vector<ResolvedSplitMode> splits;
    for (const ScanPage &scan : c.scans)
        splits.push_back(resolved_split(o.split_mode, scan));
    RotationMode rotation_mode = o.rotation_mode;
    if (rotation_mode == RotationMode::Auto)
        rotation_mode = splits.front() == ResolvedSplitMode::TopBottom ? RotationMode::Odd : RotationMode::None;

    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < scans; ++i) {
        const ResolvedSplitMode split = splits[static_cast<size_t>(i)];
        pairs.push_back(_extract_pair(c.scans[static_cast<size_t>(i)], split, is_flipped(rotation_mode, i),
                                      post_rotation_angle(o.post_rotation_mode, split), o.split_ratio(), c.pieces));
        _notify(control, QStringLiteral("Cutting source page %1/%2").arg(i + 1).arg(scans),
                0.28 + 0.22 * (i + 1) / scans);
    }

    c.order = detail::_reorder_booklet_halves(pairs, o.half_order);
    keep_whole_scans(c, o);
    keep_page_range(c.order, o);
    return c;
}

// Groups the reading order into output pages: a whole scan alone, two cut
// pieces side by side, a cut piece alone when no cut piece follows it.
std::vector<std::vector<int>> _output_units(const PreparedContent &c)
{
    std::vector<std::vector<int>> units;
    const auto &order = c.order;
    for (size_t i = 0; i < order.size();) {
        const bool cut = !c.pieces[static_cast<size_t>(order[i])].is_intact_source_page();
        if (cut && i + 1 < order.size() && !c.pieces[static_cast<size_t>(order[i + 1])].is_intact_source_page()) {
            units.push_back({order[i], order[i + 1]});
            i += 2;
        } else {
            units.push_back({order[i]});
            i += 1;
        }
    }
    return units;
}

mu::Placement placement(const mu::Document &source, const ContentPage &piece, const Rect &target)
{
    const Rect &clip = piece.clip;
    return mu::Placement{&source,
                         piece.source_scan_index,
                         mu::PageBox{clip.x0, clip.y0, clip.x1, clip.y1},
                         mu::PageBox{target.x0, target.y0, target.x1, target.y1},
                         piece.rotation};
}

void _append_single(mu::PageComposer &out, const mu::Document &source, const ContentPage &piece)
{
    out.add_page(piece.width, piece.height, {placement(source, piece, Rect{0, 0, piece.width, piece.height})});
}

void _append_pair(mu::PageComposer &out, const mu::Document &source, const ContentPage &left,
                  const ContentPage &right)
{
    const double w = left.width + right.width;
    const double h = std::max(left.height, right.height);
    const double yl = (h - left.height) / 2, yr = (h - right.height) / 2;
    out.add_page(w, h,
                 {placement(source, left, Rect{0, yl, left.width, yl + left.height}),
                  placement(source, right, Rect{left.width, yr, w, yr + right.height})});
}

void _build_output(mu::PageComposer &out, const mu::Document &source, const PreparedContent &c,
                   const ProcessingOptions &o, const RunControl &control)
{
    const auto piece = [&](int index) -> const ContentPage & { return c.pieces[static_cast<size_t>(index)]; };
    if (o.paired_output()) {
        const auto units = _output_units(c);
        const int total = static_cast<int>(units.size());
        for (int j = 0; j < total; ++j) {
            const auto &unit = units[static_cast<size_t>(j)];
            if (unit.size() == 2)
                _append_pair(out, source, piece(unit[0]), piece(unit[1]));
            else
                _append_single(out, source, piece(unit[0]));
            _notify(control, QStringLiteral("Merging output page %1/%2").arg(j + 1).arg(total),
                    0.55 + 0.3 * (j + 1) / total);
        }
    } else {
        const int total = static_cast<int>(c.order.size());
        for (int j = 0; j < total; ++j) {
            _append_single(out, source, piece(c.order[static_cast<size_t>(j)]));
            _notify(control, QStringLiteral("Creating output page %1/%2").arg(j + 1).arg(total),
                    0.55 + 0.3 * (j + 1) / total);
        }
    }
}

// Saves document to destination through a temporary file in its folder; returns the written size.
std::int64_t _write_atomic(mu::Document &document, const QString &destination, const QString &source, bool overwrite)
{
    if (same_file(destination, source))
        fail("The source PDF cannot be overwritten.");
    const QFileInfo target(destination);
    if (native::kind_of(target.absolutePath()) != native::Kind::Folder)
        fail("Output directory does not exist.");
    // A link, a folder or a special file there is never written through or replaced.
    if (!fsafe::check_regular_or_missing(destination))
        fail("Output exists and is not a regular file.");
    if (exists(destination) && !overwrite)
        fail("Output already exists; pass overwrite=True to replace it.");

    mu::set_document_info(document, PDF_METADATA_STAMP);
    // Compacted; no content cleaning: the page streams written here are
    // already minimal, and cleaning would read every scan picture once more
    // (MuPDF loads each image its filter meets inside the forms).
    mu::AtomicSave how;
    how.write = {.garbage = 4, .compress = true, .compress_images = true, .compress_fonts = true};
    fsafe::TempFile temp = mu::save_beside(document, destination, how);
    detail::_commit_output(temp.path(), destination, overwrite);
    temp.release();
    return native::file_size(destination).value_or(0);
}

ProcessingResult run(const QString &input_path, const QString &output_path, const ProcessingOptions &o,
                     bool overwrite, const RunControl &control)
{
    o.validate();
    _notify(control, QStringLiteral("Opening PDF"), 0.02);
    auto [source, input] = detail::_open_document(input_path);
    const int content_pages = 2 * source.page_count();
    if (content_pages % 4 != 0 && !o.allow_nonstandard_page_count)
        fail("Booklet content page count must be a multiple of four.");

    // The source's pages are found by number until its page tree gives way.
    auto index = std::make_unique<mu::PageIndex>(source);
    const PreparedContent content = _prepare_content(source, o, control);

    // The output is the source document rebuilt: its pages give way to the
    // composed ones, which draw the scans without copying their pictures.
    {
        mu::PageComposer composer(source);
        _build_output(composer, source, content, o, control);
        index.reset();
        composer.finish();
    }
    mu::Document &output = source;
    const QString destination =
        output_path.isEmpty() ? detail::_default_output_path(input) : detail::_normalize_output_path(output_path);

    control.stop_if_cancelled();
    control.enter(RunPhase::Committing);   // from here on the result is written whatever is asked
    _notify(control, QStringLiteral("Writing output PDF"), 0.92);
    ProcessingResult result;
    result.size_bytes = _write_atomic(output, destination, input, overwrite);
    result.output_path = destination;
    result.output_pages = output.page_count();
    result.logical_pages = static_cast<int>(content.order.size());
    result.source_content_pages = content_pages;
    return result;
}

}  // namespace

ProcessingResult process_pdf(const QString &input_path, const QString &output_path,
                             const std::optional<ProcessingOptions> &options, bool overwrite,
                             const RunControl &control)
{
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
