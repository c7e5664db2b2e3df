#pragma once
// What the audit centre's tables show of the results, without widgets: the
// filters, the texts of a member row and the per-cell summary.

#include "audit/member_audit.h"

#include <QString>
#include <QStringList>

#include <vector>

// The entries of the status list, in their order.
enum class AuditStatusFilter { ALL, NOT_COMPLIANT, FIXABLE, COMPLIANT };
const QStringList &audit_status_filter_labels();

// The first entry of the cell list: no cell filter.
inline const QString ALL_CELLS_ENTRY = QStringLiteral("Tất cả Chi bộ");

struct AuditRowFilter {
    AuditStatusFilter status = AuditStatusFilter::ALL;
    QString cell;     // a cell name, or ALL_CELLS_ENTRY
    QString search;   // as typed
};

// Whether the member table shows the result under the three filters.
bool audit_row_shown(const AuditResult &result, const AuditRowFilter &filter);

// Distinct cell names of the results, sorted as text.
QStringList audit_cell_names(const std::vector<AuditResult> &results);

// "Trạng Thái": "✅ ĐỦ HỒ SƠ" or "⚠️ THIẾU/LỖI ({messages})".
QString audit_status_text(const AuditResult &result);
// "Bộ Badge Tiêu Chí": documents | portrait | names | size.
QString audit_badges_text(const AuditResult &result);
// "Chi Tiết Cần Bổ Sung / Cảnh Báo" on one line, and its tool tip (a line per message).
QString audit_details_text(const AuditResult &result);
QString audit_details_tool_tip(const AuditResult &result);
// The same line with only the first `shown` messages, whole, and a count of the
// others (all of them are in the tool tip); every message when shown covers them.
QString audit_details_shown(const AuditResult &result, int shown);
// The first message alone, in the same form.
QString audit_first_detail(const AuditResult &result);

// Header counters over all results: n, compliant, n - compliant, fixable items.
struct AuditTotals {
    int members = 0;
    int compliant = 0;
    int fixable = 0;
    int needing_work() const { return members - compliant; }
};
AuditTotals audit_totals(const std::vector<AuditResult> &results);

struct CellSummary {
    QString cell;
    AuditTotals totals;
    // compliant × 100 / members, the remainder dropped.
    int percent() const { return totals.members > 0 ? totals.compliant * 100 / totals.members : 0; }
};
// One summary per cell, sorted by name.
std::vector<CellSummary> summarise_cells(const std::vector<AuditResult> &results);
// Green at 100, amber from 70, red below.
QString completion_colour(int percent);

// Whole percentage of current out of total (at least 1), the remainder dropped.
int progress_percent(int current, int total);
