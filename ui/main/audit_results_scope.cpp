/*
 * Remembers the folder and model that the results pane's results were made for and compares them
 * with what the unit pane has chosen now. on_choice_changed swaps the status label to a warning
 * while the two differ and puts back the label's earlier text once they match again. refuse_stale
 * uses the same comparison to stop a fix or report with a warning dialog.
 */
#include "ui/main/audit_results_scope.h"

#include "audit/audit_report.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_unit_pane.h"
#include "ui/services/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

// Shown in the status label only while the choice differs from the remembered scope.
const QString kStaleStatus = QStringLiteral("⚠️ Đã đổi thư mục hoặc mô hình: kiểm tra lại (Giai đoạn 2) trước khi sửa "
                                            "lỗi hoặc xuất báo cáo.");

// A folder as the results remember it, so "/a/b/" and "/a/b" are one folder.
QString absolute_folder(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

}  // namespace

AuditResultsScope::AuditResultsScope(const AuditUnitPane &unit, const AuditResultsPane &results, QLabel *status)
    : unit_(unit), results_(results), status_(status)
{
}

void AuditResultsScope::remember(const QString &folder, UnitModel unit_type)
{
    scope_ = Scope{folder, unit_type};
    // The next on_choice_changed compares afresh, from the not-stale state.
    stale_noted_ = false;
}

bool AuditResultsScope::matches_choice() const
{
    // With no results held or no scope remembered there is nothing to protect, so this counts as a
    // match and nothing is refused.
    if (results_.results().empty() || !scope_)
        return true;
    const QString folder = unit_.existing_root_folder();
    // An empty folder field never matches. Both sides are absolute and cleaned, so a trailing
    // slash alone does not make the results stale.
    return !folder.isEmpty() && absolute_folder(folder) == scope_->folder && unit_.unit_type() == scope_->unit_type;
}

void AuditResultsScope::on_choice_changed()
{
    const bool stale = !matches_choice();
    // Only a change of state touches the label, so a second stale call does not save the warning
    // itself as the text to restore.
    if (stale == stale_noted_)
        return;
    stale_noted_ = stale;
    if (stale) {
        status_before_stale_ = status_->text();
        status_->setText(kStaleStatus);
    } else {
        status_->setText(status_before_stale_);
    }
}

bool AuditResultsScope::refuse_stale(QWidget *teller) const
{
    if (matches_choice())
        return false;
    // scope_ is set here, since matches_choice returns true whenever it is empty.
    prompts::warning(teller, QStringLiteral("Cảnh báo"),
                     QStringLiteral("⚠️ Kết quả đang hiển thị là của thư mục '%1' (%2), không phải thư mục và mô hình "
                                    "đang chọn.\nVui lòng bấm '🚀 KIỂM TRA ALL-IN-ONE (Giai đoạn 2)' để rà soát lại "
                                    "trước khi sửa lỗi hoặc xuất báo cáo.")
                         .arg(QDir::toNativeSeparators(scope_->folder), unit_model_label(scope_->unit_type)));
    return true;
}
