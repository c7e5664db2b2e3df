#pragma once
// The plain-text report of an audit, shared by the audit centre and the console
// side, and the names the report gives a unit's cells and models.

#include "audit/member_audit.h"
#include "base/file_safety.h"

#include <QDateTime>
#include <QString>

#include <vector>

// The cell a result is grouped and filtered under: its chibo_name, or
// "Chi bộ cơ sở" when that is empty.
QString audit_cell_name(const AuditResult &result);

// "Đảng bộ (3 cấp)", "Chi bộ cơ sở (2 cấp)" or "Từng Đảng viên (1 cấp)".
QString unit_model_label(UnitModel unit_type);

struct AuditReportContext {
    QString root_folder;   // as the folder field holds it (trimmed here)
    UnitModel unit_type = UnitModel::DANGBO;
    QDateTime when;
};

// The report; "Chưa có dữ liệu rà soát." without results. Lines are joined by
// "\n" without a final one.
QString generate_audit_report_text(const std::vector<AuditResult> &results, const AuditReportContext &context);

// "Bao_Cao_Kiem_Tra_Velmoran_{yyyyMMdd_HHmmss}.txt".
QString default_report_file_name(const QDateTime &when);

// Writes the report whole: UTF-8 without byte-order mark, the platform's line
// ends, through a temporary file and an atomic replace. A path naming anything
// but a regular file (a link, a folder, a device) is refused.
fsafe::Result write_audit_report(const QString &path, const QString &text);
