#pragma once
// The audit centre's audit of every member folder on a worker: its progress
// dialog, cancel and result.

#include "audit/member_audit.h"
#include "ui/main/audit_worker_controller.h"
#include "ui/main/audit_workers.h"
#include "ui/services/frame_pacer.h"

#include <vector>

class AuditRunController : public AuditWorkerController {
    Q_OBJECT
public:
    // Steps show at most this often (the first at once, the latest when the frame is due).
    static constexpr int kFrameMs = 40;

    AuditRunController(RenamerEngine &engine, QWidget *window);

    void start(const QString &folder, const AuditOptions &options, UnitModel unit_type,
               const std::vector<MemberFolderInfo> &member_folders);

signals:
    // The results of a run not cancelled, with the folder (absolute, cleaned) and model they were made for:
    // the one receiver takes them.
    void finished(const AuditResultsHandOver &results, const QString &folder, UnitModel unit_type);

private:
    void on_progress_step(int current, int total, const QString &message) override;
    void show_latest_step();
    void on_audit_finished(const AuditResultsHandOver &results, const QString &folder, UnitModel unit_type);

    RenamerEngine &engine;
    RunStep latest_step_;
    FramePacer *pacer_;

    friend class AuditCentreProbe;   // tests
};
