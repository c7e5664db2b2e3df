#pragma once
// The audit centre: a unit's root folder and model (stage 1), what to test, the
// audit of every member folder on a worker (stage 2), its tables, the quick
// fixes and the text report.

#include "audit/member_audit.h"
#include "ui/main/audit_views.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

class AuditCentreWorker;
class AuditWorker;
class QuickFixWorker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class WorkerProgressDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;

class OverviewAuditDialog : public QDialog {
    Q_OBJECT
public:
    OverviewAuditDialog(RenamerEngine &engine, const QString &initial_folder = {}, RuleMapPtr rules_dict = nullptr,
                        QWidget *parent = nullptr);
    ~OverviewAuditDialog() override;

    RenamerEngine &engine;
    const QString current_folder;
    const RuleMapPtr rules_dict;
    std::vector<AuditResult> audit_results;
    std::optional<MemberFolderDiscovery> discovered_info;
    QStringList excluded_naming_codes;
    std::vector<DuplicateGroup> duplicate_groups;
    // Code -> its box, in grid order ("01" to "99", then "100" to "104").
    QMap<QString, QCheckBox *> checkboxes;
    QList<QCheckBox *> code_boxes;   // the same boxes, in grid order

    // ---- Header and stage 1
    QLabel *lbl_count_total = nullptr;
    QLabel *lbl_count_compliant = nullptr;
    QLabel *lbl_count_needing = nullptr;
    QLabel *lbl_count_fixable = nullptr;
    QGroupBox *grp_stage1 = nullptr;
    QLineEdit *txt_root_folder = nullptr;
    QPushButton *btn_browse_root = nullptr;
    QRadioButton *rb_dangbo = nullptr;
    QRadioButton *rb_chibo = nullptr;
    QRadioButton *rb_dangvien = nullptr;
    QLabel *lbl_stage1 = nullptr;
    QLabel *lbl_syntax = nullptr;
    QLabel *lbl_duplicate_warning = nullptr;
    QPushButton *btn_duplicates = nullptr;

    // ---- Settings
    QGroupBox *grp_settings = nullptr;
    QPushButton *btn_default_codes = nullptr;
    QPushButton *btn_select_all_codes = nullptr;
    QPushButton *btn_clear_codes = nullptr;
    QCheckBox *chk_require_jpg = nullptr;
    QCheckBox *chk_naming = nullptr;
    QPushButton *btn_exclusions = nullptr;
    QCheckBox *chk_max_size = nullptr;
    QLineEdit *txt_code_filter = nullptr;
    QPushButton *btn_toggle_grid = nullptr;
    QScrollArea *scroll_codes = nullptr;
    // Stage 1 and the settings, above the results in a splitter; scrolls when short of room.
    QScrollArea *stage_pane = nullptr;
    QSplitter *splitter_stages = nullptr;
    bool stages_moved_ = false;   // the user dragged the splitter: the sizes are theirs

    // ---- Stage 2 and results
    QPushButton *btn_start_audit = nullptr;
    QPushButton *btn_fix_all = nullptr;
    QLabel *lbl_status = nullptr;
    QProgressBar *progress_audit = nullptr;
    QTabWidget *tabs_results = nullptr;
    QLineEdit *txt_search = nullptr;
    QComboBox *cmb_chibo = nullptr;
    QComboBox *cmb_status = nullptr;
    QPushButton *btn_expand = nullptr;
    QTableWidget *table_results = nullptr;
    QTableWidget *table_chibo = nullptr;
    QPushButton *btn_copy_report = nullptr;
    QPushButton *btn_export_report = nullptr;
    QPushButton *btn_close = nullptr;
    QPointer<WorkerProgressDialog> audit_progress_dialog;
    QPointer<WorkerProgressDialog> fix_progress_dialog;
    QTimer *fix_spinner_timer = nullptr;

    // ---- Stage 1 and settings
    UnitModel _get_unit_type() const;
    QStringList _get_checked_codes() const;
    // The options every audit and quick fix takes, read now.
    AuditOptions current_options() const;
    void _run_stage1_discovery();
    void set_default_codes();
    void set_all_codes(bool checked);
    void toggle_code_grid();
    void filter_code_grid(const QString &text);
    void browse_root_folder();
    void open_duplicate_list();
    void open_exclusion_dialog();

    // ---- Stage 2
    void _start_audit_stage2();
    void _cancel_audit_worker();
    void _on_worker_progress(int current, int total, const QString &message);
    void _on_worker_finished(const std::vector<AuditResult> &results);
    void _populate_chibo_dropdown();
    void _render_results_table();
    void _render_chibo_summary_table();
    void _filter_by_chibo_name(const QString &cell);

    // ---- Quick fix, report, view
    void _run_quick_fix_single(const QString &folder_path);
    void _run_quick_fix_all();
    void _cancel_fix_worker();
    void _update_fix_animation();
    void _on_fix_progress(int current, int total, const QString &message);
    // unfixed_lines: the selected items left as they were, one line each.
    void _on_fix_finished(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines = {});
    QString _generate_report_text() const;
    void _copy_report_to_clipboard();
    void _export_report_txt();
    void _toggle_expand_screen();

    // True while an audit or fix worker's thread has not ended.
    bool worker_running() const;
    // True when the results shown were made for the folder and model chosen now
    // (or there are none); fixes and reports wait for a new audit otherwise.
    bool results_match_choice() const;
    // True while a typed folder waits for its stage 1.
    bool stage1_pending() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public slots:
    // Closing waits for a running worker to finish its folder (its cancel is asked first).
    void done(int result) override;

private:
    void build_layout();
    // Gives the results room for several rows and the settings the rest, up to their own height.
    void size_stage_panes();
    // The results pane's height at which the member table shows its header and its first rows.
    int results_room(int rows) const;
    QWidget *build_header();
    QGroupBox *build_stage1_group();
    QGroupBox *build_settings_group();
    QWidget *build_code_grid();
    QLayout *build_action_row();
    QWidget *build_result_tabs();
    QWidget *build_member_tab();
    QLayout *build_footer();
    QWidget *member_actions(const AuditResult &result);
    void fill_member_row(int row, const AuditResult &result);
    void fill_cell_row(int row, const CellSummary &summary);

    // The folder field's text, trimmed, when it names a folder; else empty.
    QString existing_root_folder() const;
    // Stage 1 of a typed folder waits for a pause in the typing.
    void on_folder_edited();
    void flush_stage1();
    void show_stage1_lines(const MemberFolderDiscovery &found);
    void show_duplicates(const MemberFolderDiscovery &found);
    void set_counters(const QString &total, const QString &compliant, const QString &needing, const QString &fixable);

    // A worker's window-modal progress dialog, its label shown as plain text.
    WorkerProgressDialog *open_progress_dialog(const QString &title, const QString &label_text, int maximum,
                                          int minimum_duration_ms);
    void start_fix_worker(const std::vector<FixableItem> &selection);
    // Sets the cancelled mark, asks the worker to stop and waits a bounded time.
    void cancel_worker(AuditCentreWorker *worker, bool &cancelled, QPointer<WorkerProgressDialog> &dialog,
                       const QString &status);
    // Forgets the workers whose threads have ended; closes when a close waits.
    void on_worker_thread_ended();
    void adopt_fixed_results(std::vector<AuditResult> results);
    // Every view of the results after a fix: counters, member table, cell table.
    void redraw_after_fix();
    // Warns and returns true when the results belong to another folder or model.
    bool refuse_stale_results();
    // The folder field or the model changed: says so once when the results no longer match.
    void on_choice_changed();
    // Enables what may run now: nothing that touches a running worker's data.
    void update_actions();
    void stop_workers_now();

    MemberAuditEngine audit_engine_;
    QTimer *stage1_timer_ = nullptr;
    QPointer<AuditWorker> audit_worker_;
    QPointer<QuickFixWorker> fix_worker_;
    bool audit_cancelled_ = false;
    bool fix_cancelled_ = false;
    bool fix_all_offered_ = false;
    std::optional<int> pending_close_;
    bool rendering_ = false;
    bool render_again_ = false;
    int spinner_index_ = 0;
    QString last_fix_message_;
    // The folder (absolute, cleaned) and model the shown results were made for.
    struct AuditScope {
        QString folder;
        UnitModel unit_type;
    };
    std::optional<AuditScope> results_scope_;
    bool stale_noted_ = false;
    QString status_before_stale_;
};
