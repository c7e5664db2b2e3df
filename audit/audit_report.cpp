/*
 * Turns a list of audit results into the plain-text report and writes that report to disk. The
 * report opens with a fixed header of counts. It then lists each non-compliant result, numbered
 * from 1, with its missing_details lines, or a single line of praise when all results are
 * compliant. Writing checks the path with lstat first, so only a missing path or a regular file
 * reaches the atomic write.
 */
#include "audit/audit_report.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Both rules are 50 characters wide: the full one frames the header and the thin one closes the
// counts.
const QString kRule = QString(50, u'=');
const QString kThinRule = QString(50, u'-');

int compliant_count(const std::vector<AuditResult> &results)
{
    int n = 0;
    for (const AuditResult &r : results)
        n += r.is_compliant ? 1 : 0;
    return n;
}

int fixable_total(const std::vector<AuditResult> &results)
{
    int n = 0;
    for (const AuditResult &r : results)
        n += r.fixable_count;
    return n;
}

void append_findings(QStringList &lines, const std::vector<AuditResult> &results)
{
    // index counts only printed results, so of three results where the second is compliant, the
    // others are numbered 1 and 2. An index still 0 after the loop means nothing was printed.
    int index = 0;
    for (const AuditResult &r : results) {
        if (r.is_compliant)
            continue;
        lines << QStringLiteral("%1. [%2] Hồ sơ: %3 (Tổng số %4 tệp)")
                     .arg(QString::number(++index), audit_cell_name(r), r.folder_name, QString::number(r.total_files));
        for (const QString &message : r.missing_details)
            lines << QStringLiteral("   - ") + message;
        lines << QString();
    }
    if (index == 0)
        lines << QStringLiteral("🎉 Tất cả các hồ sơ đều đầy đủ theo quy định!");
}

}  // namespace

QString audit_cell_name(const AuditResult &result)
{
    return result.chibo_name.isEmpty() ? QStringLiteral("Chi bộ cơ sở") : result.chibo_name;
}

QString unit_model_label(UnitModel unit_type)
{
    switch (unit_type) {
    case UnitModel::DANGBO: return QStringLiteral("Đảng bộ (3 cấp)");
    case UnitModel::CHIBO: return QStringLiteral("Chi bộ cơ sở (2 cấp)");
    // DANGVIEN breaks out to the label after the switch, which also covers any value outside the
    // enum.
    case UnitModel::DANGVIEN: break;
    }
    return QStringLiteral("Từng Đảng viên (1 cấp)");
}

QString generate_audit_report_text(const std::vector<AuditResult> &results, const AuditReportContext &context)
{
    if (results.empty())
        return QStringLiteral("Chưa có dữ liệu rà soát.");
    // The non-compliant count is n minus compliant, e.g. 10 results with 7 compliant show 3.
    const int n = static_cast<int>(results.size());
    const int compliant = compliant_count(results);
    QStringList lines{
        kRule,
        QStringLiteral(" BÁO CÁO KIỂM TRA TỔNG QUAN HỒ SƠ ĐẢNG VIÊN ALL-IN-ONE (7402)"),
        QStringLiteral(" Thời gian: ") + context.when.toString(QStringLiteral("HH:mm:ss dd/MM/yyyy")),
        QStringLiteral(" Thư mục rà soát: ") + context.root_folder.trimmed(),
        QStringLiteral(" Mô hình đơn vị: ") + unit_model_label(context.unit_type),
        kRule,
        QStringLiteral("Tổng số hồ sơ kiểm tra: %1").arg(n),
        QStringLiteral("Số hồ sơ ĐẠT CHUẨN ĐỦ: %1").arg(compliant),
        QStringLiteral("Số hồ sơ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI: %1").arg(n - compliant),
        QStringLiteral("Số lỗi sẵn sàng tự động sửa 1-Click: %1").arg(fixable_total(results)),
        kThinRule,
        QString(),
        QStringLiteral("DANH SÁCH CHI TIẾT HỒ SƠ CÒN THIẾU HẠNG MỤC / CẢNH BÁO LỖI:"),
    };
    append_findings(lines, results);
    return lines.join(u'\n');
}

QString default_report_file_name(const QDateTime &when)
{
    return QStringLiteral("Bao_Cao_Kiem_Tra_Velmoran_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".txt");
}

fsafe::Result write_audit_report(const QString &path, const QString &text)
{
    struct stat st;
    // A path lstat cannot find is not refused here. Because lstat does not follow links, a
    // symbolic link is refused even when it points at a regular file. A folder gets the system's
    // EISDIR text; any other kind gets a message naming the path.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fsafe::Result::failure(ErrorCode::NotAFile,
                                      S_ISDIR(st.st_mode)
                                          ? fsafe::error_text(EISDIR)
                                          : QStringLiteral("'%1' không phải là tệp văn bản thường").arg(path));
    // "\n" is this platform's line end.
    return fsafe::write_file_atomic(path, text.toUtf8());
}
