#pragma once
// Colours and texts of the size-reduction tool that its progress window, its
// dialog and its chart share: percentages, the clock, the run's statuses.

#include "pdf/sizing/size_records.h"

#include <QString>

// Look of the tool.
namespace palette {
inline const QString _C_PRIMARY = QStringLiteral("#D97706");
inline const QString _C_OK = QStringLiteral("#047857");
inline const QString _C_BAD = QStringLiteral("#DC2626");
inline const QString _C_WARN = QStringLiteral("#B45309");
inline const QString _C_MUTED = QStringLiteral("#64748B");
inline const QString _C_INFO = QStringLiteral("#1D4ED8");
}  // namespace palette

// A percentage held to 0 ... 100.
double clamp_percent(double percent);
// "33.3%" of the clamped percentage.
QString percent_text(double percent);
// The progress bar's value on a 0 ... 1000 range: whole part of the clamped percentage × 10.
int percent_bar_value(double percent);
// "⏱️ 01:15".
QString clock_text(int seconds);

// The status cell of a run's result: its text (empty for none) and colour.
struct StatusWord {
    QString text;
    QString color;
};
StatusWord status_word(CompressionStatus status);

// What a run saved over its totals, as a positive share of the original:
// "Tiết kiệm: 97.3%"; a run whose files grew says so: "Dung lượng tăng: 3.0%".
QString saving_text(std::int64_t original, std::int64_t now);

// The progress window's title at the end of a run.
QString finish_title(const CompressionRunSummary &summary);
// A page report's one-line verdict: "❌ n/total trang (>1MB: Trang …)" or "✅ Đạt (Max: …)";
// the reason when the pages could not be measured.
QString page_verdict_text(const PageDetails &details);
