#pragma once
// The program's one top-level window: header, the five tabs and the stores they share.

#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "services/app_trash_manager.h"
#include "services/user_prefs_activity.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QShortcut;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QTimer;
class ScaledImageLabel;
class ScanWorker;
class RenameWorker;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    std::unique_ptr<AppTrashManager> trash_manager;
    std::unique_ptr<RulesetManager> rules_manager;
    std::unique_ptr<RenamerEngine> renamer_engine;
    std::unique_ptr<UserPreferencesManager> prefs_manager;
    std::unique_ptr<UserActivityLogger> activity_logger;

    std::vector<PreviewItem> current_preview_items;
    ScanWorker *scan_worker = nullptr;
    RenameWorker *rename_worker = nullptr;

    QTabWidget *tab_widget = nullptr;
    QWidget *tab_renamer = nullptr;
    QWidget *tab_rules = nullptr;
    QWidget *tab_guide = nullptr;
    QWidget *tab_history = nullptr;
    QWidget *tab_contact = nullptr;
    QShortcut *shortcut_f3 = nullptr;

    // ---- Rename tab: widgets ----
    QGroupBox *grp_source = nullptr;
    QLineEdit *txt_folder = nullptr;
    QPushButton *btn_browse = nullptr;
    QPushButton *btn_clear_folder = nullptr;
    QLineEdit *txt_extensions = nullptr;
    QCheckBox *chk_recursive = nullptr;
    QCheckBox *chk_always_suffix = nullptr;
    QPushButton *btn_activity_log = nullptr;
    QPushButton *btn_refresh = nullptr;
    QPushButton *btn_audit_overview = nullptr;
    QPushButton *btn_a3_merge = nullptr;
    QPushButton *btn_booklet = nullptr;
    QPushButton *btn_pdf_mgr = nullptr;
    QPushButton *btn_compress_pdf = nullptr;
    QPushButton *btn_img_to_pdf = nullptr;
    QPushButton *btn_passport_photo = nullptr;
    QPushButton *btn_trash = nullptr;
    QTableWidget *table_preview = nullptr;
    ScaledImageLabel *lbl_pdf_preview = nullptr;
    QLabel *lbl_pdf_info = nullptr;
    QPushButton *btn_rotate_left = nullptr;
    QPushButton *btn_rotate_180 = nullptr;
    QPushButton *btn_rotate_right = nullptr;
    QPushButton *btn_open_pdf = nullptr;
    QLabel *lbl_summary = nullptr;
    QPushButton *btn_execute = nullptr;
    QPushButton *btn_undo = nullptr;
    QPushButton *btn_auto_delete_invalid = nullptr;
    QProgressBar *progress_bar = nullptr;
    QTextEdit *txt_log = nullptr;
    QPointer<QProgressDialog> scan_progress_dialog;
    QPointer<QProgressDialog> rename_progress_dialog;

    // ---- Rename tab: scan and preview ----
    void browse_folder();
    // The one rescan entry point: fresh rules to the engine, then a background scan of the folder.
    void update_preview();
    void clear_folder_selection();
    void on_scan_progress(int current, int total, const QString &message);
    void on_scan_finished(const std::vector<PreviewItem> &items);
    void on_table_item_changed(QTableWidgetItem *item);
    void _cancel_scan_worker();

    // ---- Batch rename and undo ----
    void execute_rename();
    void on_rename_progress(int current, int total, const QString &message);
    void on_rename_finished(int success, int error, const QStringList &logs);
    void undo_rename();
    void _cancel_rename_worker();

    // ---- Rule catalogue tab: widgets and handlers ----
    QLineEdit *txt_rule_code = nullptr;
    QLineEdit *txt_rule_title = nullptr;
    QLineEdit *txt_rule_search = nullptr;
    QTableWidget *table_rules = nullptr;
    QGroupBox *grp_rule_form = nullptr;
    QPushButton *btn_add_rule = nullptr;
    QPushButton *btn_delete_rule = nullptr;
    QPushButton *btn_import_rules = nullptr;
    QPushButton *btn_export_rules = nullptr;
    QPushButton *btn_reset_rules = nullptr;

    void refresh_rules_table();
    void on_rule_select(QTableWidgetItem *item);
    void add_or_update_rule_click();
    void delete_rule_click();
    void reset_default_rules_click();
    void import_rules_file_click();
    void export_rules_file_click();

private:
    void setup_ui();
    QWidget *build_header();
    void setup_renamer_tab();
    void setup_rules_tab();
    void setup_guide_tab();
    void setup_history_tab();
    void setup_contact_tab();

    // ---- Rename tab: internals ----
    void restore_option(QCheckBox *box, const QString &key);
    // The log pane: lines in order; progress lines are written a few at a time.
    void append_log(const QString &line);
    void queue_log(const QString &line);
    void flush_log();
    void set_log(const QStringList &lines);
    QStringList pending_log_;
    QTimer *log_flush_timer_ = nullptr;
    void show_summary(int total, int matched, int others);
    void fill_preview_row(int row, const PreviewItem &item);
    void start_scan(const QString &folder);
    // Stops the running scan (bounded wait) and forgets it; false when none ran.
    bool stop_scan_worker();
    void on_scan_thread_ended(ScanWorker *worker);
    // Progress shared by the scan and the rename: bar, dialog label and value, a log line.
    void show_worker_progress(QProgressDialog *dialog, int current, int total, const QString &dialog_label,
                              const QString &log_line);
    int progress_depth_ = 0;
    QElapsedTimer progress_bar_clock_;

    // ---- Batch rename: internals ----
    void start_rename_worker(const std::vector<PreviewItem> &items);
    void on_rename_thread_ended(RenameWorker *worker);
    // Enables what may run now: nothing that touches a running worker's data.
    void update_worker_actions();
    // Asks every worker to stop and waits for it (window teardown).
    void stop_workers();

    // ---- Rule catalogue tab: internals ----
    void after_rules_changed();
};
