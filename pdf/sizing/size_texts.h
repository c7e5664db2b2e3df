#pragma once
// Texts and colours of the size-reduction tool that its runs, its progress
// window and its dialog share: size changes, percentages, the clock, statuses.

#include <QString>

#include <cstdint>

// Look of the tool.
inline const QString _C_PRIMARY = QStringLiteral("#D97706");
inline const QString _C_OK = QStringLiteral("#047857");
inline const QString _C_BAD = QStringLiteral("#DC2626");
inline const QString _C_WARN = QStringLiteral("#B45309");
inline const QString _C_MUTED = QStringLiteral("#64748B");
inline const QString _C_INFO = QStringLiteral("#1D4ED8");

// "-52.0%" for a smaller result, "+3.0%" for a larger one, "-0.0%" for an
// empty input.
QString size_change_text(std::int64_t input_size, std::int64_t result_size);
// The same, but "0.0%" when the sizes are equal or the input is empty.
QString file_change_text(std::int64_t input_size, std::int64_t result_size);

// A percentage held to 0 ... 100.
double clamp_percent(double percent);
// "33.3%" of the clamped percentage.
QString percent_text(double percent);
// The progress bar's value on a 0 ... 1000 range: whole part of the clamped percentage × 10.
int percent_bar_value(double percent);
// "⏱️ 01:15".
QString clock_text(int seconds);

// Statuses of the runs' results.
namespace status_text {
inline const QString COMPRESSED = QStringLiteral("✅ Đã nén đạt quy định");
inline const QString COMPRESSED_RESIGN = QStringLiteral("✅ Đã nén · cần ký lại");
inline const QString FAILED = QStringLiteral("❌ Không nén đạt yêu cầu");
inline const QString BATCH_KEPT = QStringLiteral("✅ Đạt sẵn · giữ nguyên");
inline const QString BATCH_SIGNED = QStringLiteral("🔏 Có chữ ký số · chưa nén");
inline const QString BRANCH_KEPT = QStringLiteral("✅ Đạt sẵn · đã sao chép");
inline const QString BRANCH_SIGNED = QStringLiteral("🔏 Có chữ ký số · sao chép nguyên");
inline const QString BRANCH_SAME = QStringLiteral("✅ Đạt quy định · giữ nguyên");
inline const QString BRANCH_GREW = QStringLiteral("⚠️ Tăng size");
inline const QString RESTORED = QStringLiteral("↩ Đã khôi phục file gốc");
// Failures that are not the engine's: the file stays as it was.
inline const QString NO_BACKUP = QStringLiteral("❌ Không tạo được bản sao lưu · giữ nguyên");
inline const QString NOT_SAVED = QStringLiteral("❌ Không ghi được file nén · giữ nguyên");
inline const QString NOT_COPIED = QStringLiteral("❌ Không sao chép được");
inline const QString FILE_ERROR = QStringLiteral("❌ Lỗi khi xử lý file");
}  // namespace status_text

namespace status_color {
inline const QString GREEN = QStringLiteral("#047857");
inline const QString COPIED = QStringLiteral("#059669");
inline const QString AMBER = QStringLiteral("#B45309");
inline const QString RED = QStringLiteral("#DC2626");
inline const QString BLUE = QStringLiteral("#2563EB");
}  // namespace status_color
