// The texts around the size tool's runs: the target, the save hint, the
// banners and journal lines after a run, the busy texts during one.

#include "ui/compressor/compressor_view.h"

#include "base/native_names.h"
#include "engine/temp_name_detection.h"
#include "pdf/sizing/size_run.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Names are escaped before they go into rich-text banners, so a file name holding < or & shows as
// typed.
QString esc(const QString &text) { return text.toHtmlEscaped(); }

// Only the last component of the path, which is the name the texts show.
QString base_name(const QString &path) { return QFileInfo(path).fileName(); }

}  // namespace

QString compressor::_target_text(const CompressionRules &rules)
{
    // The enabled rules are joined with bullets; with both rules off, only the prefix is left,
    // since joining an empty list gives an empty string.
    QStringList parts;
    if (rules.file_rule)
        parts << QStringLiteral("file ≤ ") + FILE_LIMIT_TEXT;
    if (rules.page_rule)
        parts << QStringLiteral("mỗi trang ≤ ") + PAGE_LIMIT_TEXT;
    return QStringLiteral("Mục tiêu: ") + parts.join(QStringLiteral(" • "));
}

QString branch_target_text(const QString &branch_path)
{
    QString path = branch_path.trimmed();
    // Every trailing slash or backslash is dropped before the suffix, so "D:/A/B/" and "D:/A/B"
    // both give "D:/A/B_1MB", while a path of slashes alone gives just "_1MB".
    while (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path + QStringLiteral("_1MB");
}

QString save_hint(CompressorMode mode, bool overwrite, const QString &branch_path)
{
    if (mode == CompressorMode::branch) {
        // A target from shown_branch_target wins. When there is none, an empty box shows a
        // placeholder name, and otherwise the name comes from branch_target_text.
        QString target = shown_branch_target(branch_path);
        if (target.isEmpty())
            target = branch_path.trimmed().isEmpty() ? QStringLiteral("<tên Chi bộ>_1MB")
                                                     : base_name(branch_target_text(branch_path));
        // The target is escaped because it is placed inside a bold tag.
        return QStringLiteral("Sao chép toàn bộ hồ sơ sang thư mục mới <b>%1</b> rồi nén trong bản sao; thư mục gốc "
                              "giữ nguyên.")
            .arg(esc(target));
    }
    if (overwrite)
        return QStringLiteral("⚠️ Bản nén <b>lưu đè lên file gốc</b>; có thể Hoàn tác trước khi đóng cửa sổ.");
    return QStringLiteral("Tạo file mới cạnh file gốc, thêm đuôi <b>_DaNen</b> (vd: LyLich.pdf ➔ LyLich_DaNen_001.pdf); "
                          "file gốc giữ nguyên.");
}

Banner batch_finish_banner(const CompressionRunSummary &s)
{
    if (s.was_cancelled)
        return {BannerKind::warn, QStringLiteral("⚠️ Đã dừng. Các file nén xong vẫn được giữ.")};
    const int done = s.success_count;
    const int failed = s.failed_count;
    // A negative difference is clamped to zero, so the banner never shows a negative saving.
    const std::int64_t saved = std::max<std::int64_t>(0, s.total_orig_success - s.total_new_all);
    QString text = QStringLiteral("🎉 Đã nén đạt yêu cầu <b>%1</b> file").arg(done);
    // The sizes are added only when at least one file succeeded.
    if (done > 0)
        text += QStringLiteral(": %1 ➔ %2 (giảm %3)")
                    .arg(format_bytes(s.total_orig_success), format_bytes(s.total_new_all), format_bytes(saved));
    text += QStringLiteral(".");
    if (s.unsigned_outputs_count > 0)
        text += QStringLiteral(" %1 bản mới cần ký số lại.").arg(s.unsigned_outputs_count);
    if (failed > 0)
        text += QStringLiteral(" %1 file không nén đạt yêu cầu dù đã thử mức nén mạnh nhất (file gốc giữ nguyên).")
                    .arg(failed);
    // The kind is bad when something failed and nothing succeeded, warn when some failed, and ok
    // otherwise. So 3 done with 1 failed gives warn, 0 done with 2 failed gives bad, and 0 with 0
    // gives ok.
    const BannerKind kind = failed > 0 && done == 0 ? BannerKind::bad : failed > 0 ? BannerKind::warn : BannerKind::ok;
    return {kind, text};
}

Banner branch_finish_banner(const CompressionRunSummary &s, int failed)
{
    if (s.was_cancelled)
        return {BannerKind::warn,
                QStringLiteral("⚠️ Đã dừng sao chép & nén. Các tệp xử lý xong vẫn nằm trong thư mục _1MB.")};
    // One arg() call: a folder name holding "%2" must stay as it is.
    QString text = QStringLiteral("🎉 Đã sao chép Chi bộ sang <b>%1</b>: %2/%3 file PDF đạt yêu cầu, %4 ➔ %5.")
                       .arg(esc(base_name(s.target_root)), QString::number(s.success_count),
                            QString::number(s.total_pdf), format_bytes(s.total_orig_success),
                            format_bytes(s.total_new_all));
    // Each extra sentence is added only when its count is above zero, so a clean run ends at the
    // first sentence.
    if (s.skipped_signed_count > 0)
        text += QStringLiteral(" %1 file có chữ ký số được giữ nguyên (chưa nén).").arg(s.skipped_signed_count);
    if (s.unsigned_outputs_count > 0)
        text += QStringLiteral(" %1 bản mới cần ký số lại.").arg(s.unsigned_outputs_count);
    if (failed > 0)
        text += QStringLiteral(" %1 file không nén đạt yêu cầu dù đã thử mức nén mạnh nhất.").arg(failed);
    if (s.failed_non_pdf_count > 0)
        text += QStringLiteral(" %1 tệp khác không sao chép được.").arg(s.failed_non_pdf_count);
    // Any failure, any signed file left unchanged or any other file not copied makes this a
    // warning; a cancelled run returns earlier with its own banner.
    const bool warn = failed > 0 || s.skipped_signed_count > 0 || s.failed_non_pdf_count > 0;
    return {warn ? BannerKind::warn : BannerKind::ok, text};
}

Banner undo_banner(int restored, int kept)
{
    QString text = QStringLiteral("↩ Đã khôi phục %1 file gốc.").arg(restored);
    // With nothing kept back, the banner is info; any kept file turns it into a warning that
    // points to the recovery tool.
    if (kept == 0)
        return {BannerKind::info, text};
    text += QStringLiteral(" ⚠️ %1 file chưa khôi phục được: bản gốc vẫn được giữ, mở 🚑 Công Cụ Cứu Hộ Tệp Tên Tạm "
                           "để khôi phục hoặc xóa.")
                .arg(kept);
    return {BannerKind::warn, text};
}

QString batch_activity_description(const CompressionRunSummary &s)
{
    // The count is success_count, the files compressed in the run.
    return QStringLiteral("Nén %1 tệp PDF chuẩn CSDL 4.0 tại: %2").arg(s.success_count).arg(base_name(s.target_root));
}

QString branch_activity_description(const CompressionRunSummary &s)
{
    // The three values go in through one arg() call, so a folder name holding "%2" or "%3" is not
    // replaced again.
    return QStringLiteral("Nén sao chép Chi bộ %1 sang %2 (%3 tệp PDF)")
        .arg(base_name(s.branch_folder), base_name(s.target_root), QString::number(s.success_count));
}

StrandedNotice stranded_backups_notice(const std::vector<StrandedBackup> &backups)
{
    // Sizes are added in 64 bits across all backups to give the total shown in the heading.
    std::int64_t total = 0;
    QStringList lines;
    for (const StrandedBackup &b : backups) {
        total += b.size_bytes;
        // A backup whose original is unknown is listed by its own backup path after a marker.
        const QString original = b.original.isEmpty() ? QStringLiteral("(không rõ file gốc) ") + b.backup
                                                      : native::shown(b.original);
        lines << QStringLiteral("• %1 — %2 — lưu lúc %3")
                     .arg(original, format_bytes(b.size_bytes), format_mtime_12h(b.saved_at));
    }
    const QString text =
        QStringLiteral("💾 Còn %1 file gốc (%2) được lưu trước khi nén lưu đè nhưng chưa được hoàn tác: lần nén đó đã "
                       "bị dừng đột ngột (máy tắt hoặc phần mềm bị đóng).\n\n"
                       "Để đặt chúng về chỗ cũ hoặc xóa đi, mở \"🚑 Mở Công Cụ Cứu Hộ Tệp Tên Tạm\" ở tab THÔNG TIN & "
                       "LIÊN HỆ (hoặc \"🚑 Cứu Hộ / Khôi Phục File Tên Tạm\" trong menu chuột phải của bảng file).")
            .arg(backups.size())
            .arg(format_bytes(total));
    // The notice has two parts: the heading with the count and total size, and the detail lines,
    // one per backup, joined by newlines. With no backups the count is 0 and the lines are empty.
    return {text, lines.join(QLatin1Char('\n'))};
}

QString scan_progress_text(int current, int total, const QString &rel_path)
{
    // Only the escaped file name of rel_path is shown; current and total are inserted as given.
    return QStringLiteral("⏳ Đang kiểm tra %1/%2: %3").arg(current).arg(total).arg(esc(base_name(rel_path)));
}

QString compress_progress_text(const QString &status, const QString &file)
{
    // Status and file are both escaped; the dash and the file part are left out when file is
    // empty.
    QString text = QStringLiteral("⏳ ") + esc(status);
    if (!file.isEmpty())
        text += QStringLiteral(" — ") + esc(file);
    return text;
}
