/*
 * Formats the numbers and statuses the compressor's windows display: clamped percentages, a 0 to
 * 1000 bar value, a mm:ss clock, a text and colour per run status, the end-of-run title, a page
 * report's one-line verdict and the saving line. Each function is pure and builds its text from
 * its arguments. The colour constants here are used only for the status words.
 */
#include "ui/compressor/compressor_texts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const QString GREEN = QStringLiteral("#047857");
const QString COPIED = QStringLiteral("#059669");
const QString AMBER = QStringLiteral("#B45309");
const QString RED = QStringLiteral("#DC2626");
const QString BLUE = QStringLiteral("#2563EB");

}  // namespace

double clamp_percent(double percent)
{
    // std::clamp would return NaN unchanged, since every comparison with NaN is false, so NaN is
    // mapped to 0 first.
    if (std::isnan(percent))
        return 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

QString percent_text(double percent)
{
    char text[32];
    // 32 bytes easily hold the longest result, "100.0%".
    std::snprintf(text, sizeof text, "%.1f%%", clamp_percent(percent));
    return QString::fromLatin1(text);
}

// Truncation keeps the whole part: 33.33% gives 333.3, so 333, and 100% gives 1000. The tiny
// epsilon keeps a product just below a whole number, caused by binary rounding, from dropping one
// step.
int percent_bar_value(double percent) { return static_cast<int>(clamp_percent(percent) * 10.0 + 1e-9); }

QString clock_text(int seconds)
{
    char text[32];
    // 75 seconds gives "01:15"; a count of an hour or more shows as minutes past 59, for example
    // 3700 gives "61:40".
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return QStringLiteral("⏱️ ") + QString::fromLatin1(text);
}

StatusWord status_word(CompressionStatus status)
{
    using S = CompressionStatus;
    switch (status) {
    case S::none: return {};
    case S::compressed: return {QStringLiteral("✅ Đã nén đạt quy định"), GREEN};
    case S::compressed_resign: return {QStringLiteral("✅ Đã nén · cần ký lại"), GREEN};
    case S::kept: return {QStringLiteral("✅ Đạt sẵn · giữ nguyên"), GREEN};
    case S::signed_kept: return {QStringLiteral("🔏 Có chữ ký số · chưa nén"), AMBER};
    case S::copied: return {QStringLiteral("✅ Đạt sẵn · đã sao chép"), COPIED};
    case S::signed_copied: return {QStringLiteral("🔏 Có chữ ký số · sao chép nguyên"), AMBER};
    case S::same_size: return {QStringLiteral("✅ Đạt quy định · giữ nguyên"), BLUE};
    case S::same_size_resign: return {QStringLiteral("✅ Đã nén · cần ký lại"), BLUE};
    case S::grew: return {QStringLiteral("⚠️ Tăng size"), RED};
    case S::restored: return {QStringLiteral("↩ Đã khôi phục file gốc"), palette::_C_INFO};
    case S::failed: return {QStringLiteral("❌ Không nén đạt yêu cầu"), RED};
    case S::no_backup: return {QStringLiteral("❌ Không tạo được bản sao lưu · giữ nguyên"), RED};
    case S::not_saved: return {QStringLiteral("❌ Không ghi được file nén · giữ nguyên"), RED};
    case S::not_copied: return {QStringLiteral("❌ Không sao chép được"), RED};
    case S::file_error: return {QStringLiteral("❌ Lỗi khi xử lý file"), RED};
    }
    // Reached only for a value outside the enumerators, which yields an empty text and colour, the
    // same as none.
    return {};
}

QString finish_title(const CompressionRunSummary &summary)
{
    if (summary.kind == CompressionRunKind::branch)
        return QStringLiteral("🎉 ĐÃ HOÀN THÀNH NÉN!");
    return summary.total_pdf == 0 ? QStringLiteral("Không có tệp nào để nén.") : QStringLiteral("🎉 ĐÃ NÉN XONG!");
}

QString page_verdict_text(const PageDetails &details)
{
    if (!details.valid)
        return details.summary_str;
    if (details.over_pages.empty())
        return QStringLiteral("✅ Đạt (Max: %1)").arg(format_bytes(details.max_page_size));
    const std::vector<int> &over = details.over_pages;
    QStringList shown;
    // At most the first five over-limit page numbers are listed: pages 2, 5, 7, 9, 11, 13 and 15
    // of 20 give "2, 5, 7, 9, 11... (+2)" and the prefix "7/20".
    for (std::size_t i = 0; i < over.size() && i < 5; ++i)
        shown << QString::number(over[i]);
    QString list = shown.join(QStringLiteral(", "));
    if (over.size() > 5)
        list += QStringLiteral("... (+%1)").arg(over.size() - 5);
    return QStringLiteral("❌ %1/%2 trang (>1MB: Trang %3)").arg(over.size()).arg(details.total_pages).arg(list);
}

QString saving_text(std::int64_t original, std::int64_t now)
{
    // The change is a share of the original: 1000 bytes down to 27 gives 97.3, so the saving text;
    // 1000 up to 1030 gives -3.0, shown as growth 3.0%. A zero original gives 0.0.
    const double change = original > 0 ? static_cast<double>(original - now) / static_cast<double>(original) * 100.0 : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", std::abs(change));
    const QString figure = QString::fromLatin1(text);
    return change < 0 ? QStringLiteral("Dung lượng tăng: ") + figure : QStringLiteral("Tiết kiệm: ") + figure;
}
