/*
 * These helpers turn the booklet panel's controls and the scanned PDF's optional info into the
 * engine's ProcessingOptions. They also produce the texts, turns and cut-line markings the scan
 * preview draws, plus a few small path and index rules. Angles pass through add_turn so that any
 * sum, including a negative one, lands in 0..359 before it is compared.
 */
#include "ui/booklet/booklet_choices.h"

#include "pdf/output_paths.h"

#include <QDir>

#include <algorithm>

namespace bk = booklet;

// Both modulo steps are needed for negative sums: -90 % 360 is -90, plus 360 gives 270, and 270 %
// 360 stays 270.
int add_turn(int degree, int delta) { return (((degree + delta) % 360) + 360) % 360; }

// The engine turns by its angle counter-clockwise ("clockwise" is its 90, a
// quarter turn to the left), the user's turn is clockwise as the scan preview
// shows it: a right turn is the engine's 270.
bk::PostRotationMode post_rotation_for_degree(int degree)
{
    // Anything that is not a quarter, half or three-quarter turn, including 0, maps to Auto.
    switch (add_turn(degree, 0)) {
    case 90: return bk::PostRotationMode::Counterclockwise;
    case 180: return bk::PostRotationMode::Rotate180;
    case 270: return bk::PostRotationMode::Clockwise;
    default: return bk::PostRotationMode::Auto;
    }
}

bool options_cut_top_bottom(bk::SplitMode split_mode, const std::optional<bk::PdfInfo> &info)
{
    if (split_mode == bk::SplitMode::TopBottom)
        return true;
    // Auto follows the scan's suggested split only when info is present; without info, Auto counts
    // as not top/bottom.
    return split_mode == bk::SplitMode::Auto && info && info->suggested_split_mode == bk::ResolvedSplitMode::TopBottom;
}

bk::ProcessingOptions build_processing_options(const BookletControls &c, const std::optional<bk::PdfInfo> &info)
{
    bk::ProcessingOptions o;
    o.split_mode = c.split_mode;
    o.keep_first_source_page_intact = c.keep_first_intact;
    o.cover_rotation_mode = options_cut_top_bottom(c.split_mode, info)
                                ? bk::CoverRotationMode::Rotate90Counterclockwise
                                : bk::CoverRotationMode::PreserveVisualOrientation;
    o.half_order = c.half_order;
    o.output_mode = c.output_mode;
    o.rotation_mode = c.auto_rotate_back ? bk::RotationMode::Auto : bk::RotationMode::None;
    o.post_rotation_mode = post_rotation_for_degree(c.rotation_degree);
    o.allow_nonstandard_page_count = true;
    return o;
}

QString scan_kind_text(const std::optional<bk::PdfInfo> &info)
{
    return info && info->suggested_split_mode == bk::ResolvedSplitMode::TopBottom
               ? QStringLiteral("Dạng Dọc (Top/Bottom)")
               : QStringLiteral("Dạng Ngang (Left/Right)");
}

QString input_summary(const QString &file_name, int pages, const std::optional<bk::PdfInfo> &info)
{
    return QStringLiteral("File scan gốc: %1 (%2 trang scan 2 mặt - Nhận diện: %3)")
        .arg(file_name)
        .arg(pages)
        .arg(scan_kind_text(info));
}

QString unreadable_input_summary(const QString &file_name)
{
    return QStringLiteral("File scan gốc: %1 (❌ Lỗi đọc PDF)").arg(file_name);
}

int scan_preview_turn(const BookletControls &c, const bk::ProcessingOptions &o, int k)
{
    // An intact cover is previewed turned back by the engine's cover angle; for example, a cover
    // angle of 90 gives add_turn(0, -90) = 270.
    if (k == 0 && o.keep_first_source_page_intact)
        return add_turn(0, -bk::cover_angle(o.cover_rotation_mode));   // the engine turns counter-clockwise
    return c.rotation_degree;
}

bool engine_turns_back_sides(const bk::ProcessingOptions &o, bk::ResolvedSplitMode first_scan_split)
{
    const bk::RotationMode mode = bk::resolve_rotation_mode(o.rotation_mode, first_scan_split);
    return mode == bk::RotationMode::Odd || mode == bk::RotationMode::Even;
}

ScanMarking scan_marking(const BookletControls &c, int k, int scans, int w, int h, bool back_sides_turned)
{
    ScanMarking m;
    if (c.keep_first_intact && k == 0) {
        m.cover_frame = true;
        // The cover frame is inset 2 px on every side; the last pixel of each edge is at w - 1 and
        // h - 1, hence w - 3 and h - 3.
        m.x0 = 2, m.y0 = 2, m.x1 = w - 3, m.y1 = h - 3;
        m.info = QStringLiteral("Trang scan 1 / %1 (TỜ BÌA ĐẦU TIÊN - GIỮ NGUYÊN)").arg(scans);
        m.detail = QStringLiteral("📌 Tờ 1 được giữ nguyên 100% làm Bìa ngoài, không bị cắt đôi!");
        return m;
    }
    // Here Auto is decided by the page's shape, not by the scan's info: taller than wide means a
    // top/bottom cut, and a square page is cut left/right.
    m.top_bottom = c.split_mode == bk::SplitMode::TopBottom || (c.split_mode == bk::SplitMode::Auto && h > w);
    if (m.top_bottom)
        m.x0 = 0, m.y0 = h / 2, m.x1 = w, m.y1 = h / 2;
    else
        m.x0 = w / 2, m.y0 = 0, m.x1 = w / 2, m.y1 = h;
    m.info = QStringLiteral("Trang scan %1 / %2").arg(k + 1).arg(scans);
    // An odd k is an even-numbered scan (2nd, 4th, ...), the back side when sides alternate.
    if (back_sides_turned && k % 2 == 1)
        m.info += QStringLiteral(" (Tự xoay 180° mặt sau ADF)");
    m.detail = QStringLiteral("📍 Đường cắt màu đỏ %1 chia đôi tờ scan %2")
                   .arg(m.top_bottom ? QStringLiteral("ngang ở giữa (Top/Bottom)")
                                     : QStringLiteral("dọc ở giữa (Left/Right)"))
                   .arg(k + 1);
    return m;
}

int shown_result_page(int asked, int pages)
{
    if (pages <= 0)
        return 0;
    // With pages available, out-of-range requests are clamped: asking for 7 of 5 pages shows index
    // 4, and -1 shows 0.
    return std::clamp(asked, 0, pages - 1);
}

QString chosen_save_path(const QString &chosen)
{
    QString path = chosen;
    // The extension check ignores case, so "a.PDF" is kept as is while "a" becomes "a.pdf" before
    // being made unique.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return ensure_unique_output_path(path);
}

QString working_folder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    // A set, non-empty TEMP variable wins over Qt's own temporary path.
    return temp.isEmpty() ? QDir::tempPath() : temp;
}
