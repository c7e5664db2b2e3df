#pragma once
// The audit centre: a frame around its parts (the unit's folder and model, the
// settings, the results, the fixes and the report), the audit of every member
// folder on a worker, and closing while a worker runs.

#include "audit/member_audit.h"
#include "ui/main/audit_workers.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class AuditFixController;
class AuditHeader;
class AuditReportActions;
class AuditResultsPane;
class AuditResultsScope;
class AuditRunController;
class AuditSettingsPane;
class AuditUnitPane;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;

class OverviewAuditDialog : public QDialog {
    Q_OBJECT
public:
    OverviewAuditDialog(RenamerEngine &engine, const QString &initial_folder = {}, RuleMapPtr rules_dict = nullptr,
                        QWidget *parent = nullptr);
    ~OverviewAuditDialog() override;

    // The results shown (those of the last audit, with the fixes since).
    const std::vector<AuditResult> &results() const;
    // True while an audit or fix worker's thread has not ended.
    bool worker_running() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public slots:
    // Closing waits for a running worker to finish its folder (its cancel is asked first).
    void done(int result) override;

private:
    void build_layout();
    QWidget *build_results_area();
    QLayout *build_action_row();
    QLayout *build_footer();
    void connect_parts();
    // Gives the results room for several rows and the settings the rest, up to their own height.
    void size_stage_panes() { size_stage_panes_for(!results().empty()); }
    void size_stage_panes_for(bool with_results);
    // The results pane's height at which the member table shows its header and its first rows.
    int results_room(int rows) const;

    // ---- The audit run
    void start_audit();
    void on_audit_finished(const AuditResultsHandOver &results, const QString &folder, UnitModel unit_type);

    // ---- Fixes, view
    void fix_one(const QString &folder_path);
    void fix_all();
    void toggle_expand_screen();

    // ---- Workers
    // Forgets the workers whose threads have ended; closes when a close waits.
    void on_worker_thread_ended();
    // Enables what may run now: nothing that touches a running worker's data.
    void update_actions();
    void stop_workers_now();

    RenamerEngine &engine;
    const RuleMapPtr rules_dict;
    AuditHeader *header_ = nullptr;
    AuditUnitPane *unit_ = nullptr;
    AuditSettingsPane *settings_ = nullptr;
    AuditResultsPane *results_ = nullptr;
    AuditRunController *run_ = nullptr;
    AuditFixController *fixes_ = nullptr;
    AuditReportActions *report_ = nullptr;
    // Which folder and model the results shown were made for.
    std::unique_ptr<AuditResultsScope> scope_;

    // Stage 1 and the settings, above the results in a splitter; scrolls when short of room.
    QScrollArea *stage_pane = nullptr;
    QSplitter *splitter_stages = nullptr;
    bool stages_moved_ = false;   // the user dragged the splitter: the sizes are theirs
    QPushButton *btn_start_audit = nullptr;
    QPushButton *btn_fix_all = nullptr;
    QLabel *lbl_status = nullptr;
    QProgressBar *progress_audit = nullptr;

    bool fix_all_offered_ = false;
    std::optional<int> pending_close_;

    friend class AuditCentreProbe;   // tests
};
