// The booklet engine's reading order: the halves of every scan put back in
// the booklet's page order, whole scans kept, a page range taken, and the
// order grouped into output pages.
#include "pdf/booklet/booklet_pdf_engine.h"

#include "pdf/booklet/booklet_pdf_engine_detail.h"

#include "base/native_names.h"

#include <QStringList>

#include <algorithm>

namespace booklet {

// An explicit mode is returned without looking at the size; only Auto reads it, and Auto fails on
// a non-positive or non-finite size.
ResolvedSplitMode resolve_split_mode(SplitMode mode, double width, double height)
{
    switch (mode) {
    case SplitMode::TopBottom: return ResolvedSplitMode::TopBottom;
    case SplitMode::LeftRight: return ResolvedSplitMode::LeftRight;
    case SplitMode::Auto: break;
    }
    return detail::_recommend_split_mode(width, height);
}

RotationMode resolve_rotation_mode(RotationMode mode, ResolvedSplitMode first_scan_split)
{
    if (mode != RotationMode::Auto)
        return mode;
    // Auto flips the odd-numbered scans when the first scan is cut top and bottom, and flips none
    // otherwise.
    return first_scan_split == ResolvedSplitMode::TopBottom ? RotationMode::Odd : RotationMode::None;
}

int cover_angle(CoverRotationMode mode)
{
    // Angles are clockwise, so a counterclockwise quarter turn is 270.
    switch (mode) {
    case CoverRotationMode::Rotate90Clockwise: return 90;
    case CoverRotationMode::Rotate90Counterclockwise: return 270;
    case CoverRotationMode::Rotate180: return 180;
    case CoverRotationMode::PreserveVisualOrientation: break;
    }
    return 0;
}

}  // namespace booklet

namespace booklet::detail {

int post_rotation_angle(PostRotationMode mode, ResolvedSplitMode split)
{
    switch (mode) {
    case PostRotationMode::Clockwise: return 90;
    case PostRotationMode::Counterclockwise: return 270;
    case PostRotationMode::Rotate180: return 180;
    case PostRotationMode::None: return 0;
    case PostRotationMode::Auto: break;
    }
    // Auto turns top-and-bottom halves a quarter clockwise and leaves left-and-right halves as
    // they are.
    return split == ResolvedSplitMode::TopBottom ? 90 : 0;
}

bool is_flipped(RotationMode rotation_mode, int scan_index)
{
    // Scan indexes start at 0 and numbers at 1: scan index 0 is number 1, so Odd flips it.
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

std::vector<int> _reorder_booklet_halves(const std::vector<std::pair<int, int>> &pairs, HalfOrder half_order)
{
    // Scan i holds booklet pages i + 1 and n - i, so each of the pages 1..n is filled once. Even
    // scans put their first half on the higher page, odd scans on the lower. With two scans (A0,
    // B0) and (A1, B1), n is 4: scan 0 fills pages 4 and 1, and scan 1 fills pages 2 and 3, giving
    // [B0, A1, B1, A0]. RightFirst swaps each pair before it is placed.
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

namespace {

int _create_intact_page(const ScanPage &scan, int angle, std::vector<ContentPage> &pieces)
{
    // The whole scan is one clip, with region number 0 where the halves have 1 and 2.
    return _create_page_from_clip(scan, Rect{0, 0, scan.width, scan.height}, angle, 0, pieces).page_index;
}

}  // namespace

std::pair<int, int> _extract_pair(const ScanPage &scan, ResolvedSplitMode split, bool flipped, int post_angle,
                                  double split_ratio, std::vector<ContentPage> &pieces)
{
    const auto [first, second] = calculate_split_rectangles(scan.width, scan.height, split, split_ratio);
    // A flipped scan adds a half turn to the post rotation: 90 becomes 270.
    const int angle = (post_angle + (flipped ? 180 : 0)) % 360;
    const int r1 = _create_page_from_clip(scan, first, angle, 1, pieces).page_index;
    const int r2 = _create_page_from_clip(scan, second, angle, 2, pieces).page_index;
    // After a half turn the bottom or right half comes first.
    return flipped ? std::pair{r2, r1} : std::pair{r1, r2};
}

ResolvedSplitMode resolved_split(SplitMode mode, const ScanPage &scan)
{
    return resolve_split_mode(mode, scan.width, scan.height);
}

void keep_whole_scans(PreparedContent &c, const ProcessingOptions &o)
{
    const int last = static_cast<int>(c.scans.size()) - 1;
    const bool first_whole = o.keep_first_source_page_intact;
    // With one scan, first and last are the same scan, and it is kept whole only once.
    const bool last_whole = o.keep_last_source_page_intact && !(first_whole && last == 0);
    if (!first_whole && !last_whole)
        return;
    // Every piece of a kept scan leaves the order; the pieces themselves stay in the vector,
    // unreferenced.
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
    // The range is 1-based and inclusive: with 10 entries, start 3 and end 5 keep entries 3, 4 and
    // 5.
    const std::int64_t start = o.content_page_start.value_or(1);
    const std::int64_t end = o.content_page_end.value_or(count);
    if (start > count || end > count)
        throw PdfEngineError(QStringLiteral("Content page range must be within 1..%1.").arg(count), ErrorCode::BadInput);
    order = std::vector<int>(order.begin() + (start - 1), order.begin() + end);
}

void refuse_damaged_scans(const QString &input, const std::vector<int> &damaged, const std::string &first_fault)
{
    if (damaged.empty())
        return;
    const QString file = native::shown(input);
    const QString fault = QString::fromStdString(first_fault);
    // Damaged indexes are 0-based and shown from 1; when there are several, all are listed but
    // only the first page's fault is given.
    if (damaged.size() == 1)
        throw PdfEngineError(
            QStringLiteral("Source page %1 of '%2' is damaged: %3").arg(damaged.front() + 1).arg(file, fault),
            ErrorCode::Damaged);
    QStringList numbers;
    for (int page : damaged)
        numbers << QString::number(page + 1);
    throw PdfEngineError(QStringLiteral("Source pages %1 of '%2' are damaged (page %3: %4)")
                             .arg(numbers.join(QStringLiteral(", ")), file)
                             .arg(damaged.front() + 1)
                             .arg(fault),
                         ErrorCode::Damaged);
}

std::vector<std::vector<int>> _output_units(const PreparedContent &c)
{
    std::vector<std::vector<int>> units;
    const auto &order = c.order;
    // Consecutive cut pieces are paired from the left. An intact piece (is_intact_source_page)
    // stands alone, and so does a cut piece followed by an intact one or by nothing. Order [W, c1,
    // c2, c3, W] gives [W], [c1, c2], [c3], [W].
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

}  // namespace booklet::detail
