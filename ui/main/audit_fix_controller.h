#pragma once
// The audit centre's quick fixes: one folder's, in place, and all of them on a
// worker, with their confirmation, progress, cancel and outcome messages.

#include "audit/member_audit.h"
#include "ui/main/audit_worker_controller.h"

#include <QStringList>

#include <functional>
#include <vector>

class AuditResultsPane;
class QTimer;

class AuditFixController : public AuditWorkerController {
    Q_OBJECT
public:
    // busy: whether any worker of the audit centre runs (a fix then waits).
    AuditFixController(RenamerEngine &engine, AuditResultsPane &results, std::function<bool()> busy,
                       QWidget *window);

    // The confirmation, then the fix of one folder's items in place.
    void fix_one(const QString &folder_path, const AuditOptions &options);
    // The confirmation, then the fix of the chosen items of every folder on a worker.
    void fix_all(const AuditOptions &options);

private:
    void start_fix_worker(const std::vector<FixableItem> &selection, const AuditOptions &options);
    void show_single_outcome(const QString &folder_name, const QuickFixOutcome &outcome);
    void update_fix_animation();
    void on_progress_step(int current, int total, const QString &message) override;
    // unfixed_lines: the selected items left as they were, one line each.
    void on_fix_finished(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines);
    void on_stopped() override;

    RenamerEngine &engine;
    MemberAuditEngine audit_engine_;
    AuditResultsPane &results_;
    const std::function<bool()> busy_;
    QTimer *fix_spinner_timer = nullptr;
    int spinner_index_ = 0;
    QString last_fix_message_;

    friend class AuditCentreProbe;   // tests
};
