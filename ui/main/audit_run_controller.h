#pragma once
// The audit centre's audit of every member folder on a worker: its progress
// dialog, cancel and result.

#include "audit/member_audit.h"
#include "ui/main/audit_workers.h"
#include "ui/services/frame_pacer.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;
class WorkerProgressDialog;

class AuditRunController : public QObject {
    Q_OBJECT
public:
    // Steps show at most this often (the first at once, the latest when the frame is due).
    static constexpr int kFrameMs = 40;

    AuditRunController(RenamerEngine &engine, QWidget *window);

    void start(const QString &folder, const AuditOptions &options, UnitModel unit_type,
               const std::vector<MemberFolderInfo> &member_folders);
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
    // The results of a run not cancelled, with the folder (absolute, cleaned) and model they were made for:
    // the one receiver takes them.
    void finished(const AuditResultsHandOver &results, const QString &folder, UnitModel unit_type);
    // The worker started or was cancelled.
    void worker_changed();
    void worker_ended();

private:
    void on_audit_progress(int current, int total, const QString &message);
    void show_latest_step();
    void on_audit_finished(const AuditResultsHandOver &results, const QString &folder, UnitModel unit_type);
    void cancel_audit_worker();

    RenamerEngine &engine;
    QWidget *const window_;
    QPointer<AuditWorker> audit_worker_;
    QPointer<WorkerProgressDialog> audit_progress_dialog;
    bool audit_cancelled_ = false;
    RunStep latest_step_;
    FramePacer *pacer_;

    friend class AuditCentreProbe;   // tests
};
