#pragma once
// What tests of the audit centre read and press that no widget shows: its
// results and discovery, the options it would run with, its cancels and the
// outcome message of a fix.

#include "ui/main/audit_fix_controller.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_run_controller.h"
#include "ui/main/audit_settings_pane.h"
#include "ui/main/audit_unit_pane.h"
#include "ui/main/overview_audit_dialog.h"
#include "ui/main/work_progress.h"

#include <QTimer>

class AuditCentreProbe {
public:
    explicit AuditCentreProbe(OverviewAuditDialog &dialog) : d_(dialog) {}

    const std::vector<AuditResult> &results() const { return d_.results(); }
    const std::optional<MemberFolderDiscovery> &discovery() const { return d_.unit_->discovery(); }
    UnitModel unit_type() const { return d_.unit_->unit_type(); }
    // True while a typed folder waits for its stage 1.
    bool stage1_pending() const { return d_.unit_->stage1_timer_->isActive(); }
    void discover() { d_.unit_->discover(); }
    QStringList checked_codes() const { return d_.settings_->checked_codes(); }
    AuditOptions options() const { return d_.settings_->current_options(); }
    QStringList excluded_codes() const { return d_.settings_->excluded_naming_codes(); }
    const RenamerEngine *engine() const { return &d_.engine; }
    RuleMapPtr rules() const { return d_.rules_dict; }
    WorkerProgressDialog *audit_progress_dialog() const { return d_.run_->progress_dialog_; }
    WorkerProgressDialog *fix_progress_dialog() const { return d_.fixes_->progress_dialog_; }
    // The audit run's controller, and a step of its worker as it reaches the window.
    AuditRunController *audit_run() const { return d_.run_; }
    void report_audit_step(int current, int total, const QString &message)
    {
        d_.run_->on_progress_step(current, total, message);
    }
    // As the progress dialogs' cancel buttons do.
    void cancel_audit() { d_.run_->cancel_worker(); }
    void cancel_fix() { d_.fixes_->cancel_worker(); }
    // The message of a finished fix of every folder.
    void show_fix_outcome(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines = {})
    {
        d_.fixes_->on_fix_finished(fixed_count, lines, unfixed_lines);
    }

private:
    OverviewAuditDialog &d_;
};
