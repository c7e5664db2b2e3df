#pragma once
// The audit centre's quick fixes: one folder's, in place, and all of them on a
// worker, with their confirmation, progress, cancel and outcome messages.

#include "audit/member_audit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class AuditResultsPane;
class QTimer;
class QuickFixWorker;
class QWidget;
class WorkerProgressDialog;

class AuditFixController : public QObject {
    Q_OBJECT
public:
    // busy: whether any worker of the audit centre runs (a fix then waits).
    AuditFixController(RenamerEngine &engine, AuditResultsPane &results, std::function<bool()> busy,
                       QWidget *window);

    // The confirmation, then the fix of one folder's items in place.
    void fix_one(const QString &folder_path, const AuditOptions &options);
    // The confirmation, then the fix of the chosen items of every folder on a worker.
    void fix_all(const AuditOptions &options);
    // True from the start of the worker until its thread ended and was forgotten.
    bool has_worker() const;
    bool worker_running() const;
    // Nothing the worker still sends is shown; it is asked to stop after its folder.
    void abandon();
    // Forgets a worker whose thread has ended.
    void forget_ended_worker();

signals:
    void status(const QString &text);
    void progress(int percent);
    // The worker started or was forgotten.
    void worker_changed();
    void worker_ended();

private:
    void start_fix_worker(const std::vector<FixableItem> &selection, const AuditOptions &options);
    void show_single_outcome(const QString &folder_name, const QuickFixOutcome &outcome);
    void update_fix_animation();
    void on_fix_progress(int current, int total, const QString &message);
    // unfixed_lines: the selected items left as they were, one line each.
    void on_fix_finished(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines);
    void cancel_fix_worker();

    RenamerEngine &engine;
    MemberAuditEngine audit_engine_;
    AuditResultsPane &results_;
    const std::function<bool()> busy_;
    QWidget *const window_;
    QPointer<QuickFixWorker> fix_worker_;
    QPointer<WorkerProgressDialog> fix_progress_dialog;
    QTimer *fix_spinner_timer = nullptr;
    bool fix_cancelled_ = false;
    int spinner_index_ = 0;
    QString last_fix_message_;

    friend class AuditCentreProbe;   // tests
};
