// The audit centre's runs: the checks before an audit, the fixes on its
// results, and the workers' bookkeeping.

#include "ui/main/overview_audit_dialog.h"

#include "audit/audit_report.h"
#include "ui/main/audit_fix_controller.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_results_scope.h"
#include "ui/main/audit_run_controller.h"
#include "ui/main/audit_settings_pane.h"
#include "ui/main/audit_unit_pane.h"
#include "ui/main/audit_workers.h"
#include "ui/services/prompts.h"

#include <QLabel>
#include <QPushButton>

// ---------------------------------------------------------------------------
// The audit run

void OverviewAuditDialog::start_audit()
{
    if (worker_running())
        return;
    unit_->flush();
    const QString folder = unit_->existing_root_folder();
    if (folder.isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn thư mục gốc hợp lệ!"));
        return;
    }
    const std::optional<MemberFolderDiscovery> &discovered_info = unit_->discovery();
    if (!discovered_info || discovered_info->member_folders.empty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"),
                         QStringLiteral("Không tìm thấy thư mục Đảng viên nào để rà soát!"));
        return;
    }
    const AuditOptions options = settings_->current_options();
    if (options.checked_codes.isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"),
                         QStringLiteral("Vui lòng chọn ít nhất 1 hạng mục tài liệu để rà soát!"));
        return;
    }
    fix_all_offered_ = false;
    run_->start(folder, options, unit_->unit_type(), discovered_info->member_folders);
    results_->prepare_rows(static_cast<int>(discovered_info->member_folders.size()));
}

void OverviewAuditDialog::on_audit_finished(const AuditResultsHandOver &results, const QString &folder,
                                            UnitModel unit_type)
{
    scope_->remember(folder, unit_type);
    fix_all_offered_ = audit_totals(*results).fixable > 0;
    // The panes take their places before the rows go in: moved after, the table
    // measured and moved a whole unit's rows again, in one go.
    if (!stages_moved_ && isVisible())
        size_stage_panes_for(!results->empty());
    results_->show_audit(std::move(*results));
    update_actions();
}

// ---------------------------------------------------------------------------
// Fixes

void OverviewAuditDialog::fix_one(const QString &folder_path)
{
    if (worker_running() || scope_->refuse_stale(this))
        return;
    fixes_->fix_one(folder_path, settings_->current_options());
}

void OverviewAuditDialog::fix_all()
{
    if (worker_running())
        return;
    if (unit_->existing_root_folder().isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn thư mục gốc hợp lệ!"));
        return;
    }
    if (scope_->refuse_stale(this))
        return;
    fixes_->fix_all(settings_->current_options());
}

// ---------------------------------------------------------------------------
// Worker bookkeeping

bool OverviewAuditDialog::worker_running() const
{
    return run_->worker_running() || fixes_->worker_running();
}

void OverviewAuditDialog::on_worker_thread_ended()
{
    // A worker that ended without its result (its error went to the exception
    // hook) leaves the tables as they were.
    run_->forget_ended_worker();
    fixes_->forget_ended_worker();
    update_actions();
    if (pending_close_ && !run_->has_worker() && !fixes_->has_worker())
        QDialog::done(*pending_close_);
}

void OverviewAuditDialog::update_actions()
{
    const bool busy = run_->has_worker() || fixes_->has_worker();
    const std::optional<MemberFolderDiscovery> &discovered_info = unit_->discovery();
    btn_start_audit->setEnabled(!busy && discovered_info && discovered_info->total_member_folders > 0);
    btn_fix_all->setEnabled(!busy && fix_all_offered_);
    // The row buttons fix folders: not while a worker holds the results.
    results_->set_rows_enabled(!busy);
}

void OverviewAuditDialog::stop_workers_now()
{
    for (AuditCentreWorker *worker : findChildren<AuditCentreWorker *>()) {
        disconnect(worker, nullptr, this, nullptr);
        disconnect(worker, nullptr, run_, nullptr);
        disconnect(worker, nullptr, fixes_, nullptr);
        worker->request_cancel();
        worker->wait();
    }
}
