#pragma once
// The rename tab: the folder and its options, the preview scan on its worker,
// the preview table with its corrections, and the batch rename started from it.

#include "engine/renamer_logic.h"
#include "ui/main/shell_stores.h"
#include "ui/main/tools.h"

#include <QString>
#include <QWidget>

#include <vector>

class BatchRename;
class FileTableActions;
class PreviewScan;
class PreviewTable;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QPlainTextEdit;
class WidthFitImageLabel;
class WorkProgress;

class RenameTab : public QWidget {
    Q_OBJECT
public:
    explicit RenameTab(const ShellStores &stores, QWidget *parent = nullptr);
    ~RenameTab() override;

    // The folder field's text without surrounding blanks.
    QString chosen_folder() const;
    // The one rescan entry point: fresh rules to the engine, then a background scan of the folder.
    void update_preview();
    // Rescans when the folder field names an existing path (after a rule change).
    void rescan_existing_folder();

    // The items of the last finished scan; row r of the preview table shows item r.
    const std::vector<PreviewItem> &preview_items() const { return current_preview_items; }
    bool is_scanning() const;
    bool is_renaming() const;
    FileTableActions &table_actions() const { return *table_actions_; }
    // The tab's buttons that start tools (disabled until their launchers are connected).
    const ToolButtons &tool_buttons() const { return tool_buttons_; }

signals:
    // A batch rename started or ended; while it runs nothing may change its engine's rules.
    void renaming_changed(bool renaming);

private:
    void build();
    QGroupBox *build_source_group();
    QWidget *build_preview_splitter();
    QWidget *build_pdf_preview_group();
    QLayout *build_bottom_row();
    void restore_option(QCheckBox *box, const QString &key);

    void browse_folder();
    void clear_folder_selection();
    void on_scan_finished(std::vector<PreviewItem> items);
    void _cancel_scan_worker();
    void show_summary(int total, int matched, int others);
    // Enables what may run now: nothing that touches a running worker's data.
    void update_worker_actions();

    ShellStores stores_;
    std::vector<PreviewItem> current_preview_items;
    PreviewScan *scan_ = nullptr;

    QGroupBox *grp_source = nullptr;
    QLineEdit *txt_folder = nullptr;
    QPushButton *btn_browse = nullptr;
    QPushButton *btn_clear_folder = nullptr;
    QLineEdit *txt_extensions = nullptr;
    QCheckBox *chk_recursive = nullptr;
    QCheckBox *chk_always_suffix = nullptr;
    QPushButton *btn_refresh = nullptr;
    QTableWidget *table_preview = nullptr;
    WidthFitImageLabel *lbl_pdf_preview = nullptr;
    QLabel *lbl_pdf_info = nullptr;
    QPushButton *btn_rotate_left = nullptr;
    QPushButton *btn_rotate_180 = nullptr;
    QPushButton *btn_rotate_right = nullptr;
    QPushButton *btn_open_pdf = nullptr;
    QLabel *lbl_summary = nullptr;
    QPushButton *btn_execute = nullptr;
    QPushButton *btn_undo = nullptr;
    QProgressBar *progress_bar = nullptr;
    QPlainTextEdit *txt_log = nullptr;

    WorkProgress *progress_ = nullptr;
    BatchRename *batch_ = nullptr;
    FileTableActions *table_actions_ = nullptr;
    PreviewTable *preview_table_ = nullptr;
    ToolButtons tool_buttons_;
};
