#pragma once
// The size-reduction tool's window: tick the rules, choose a file, a folder or
// a whole party cell, read each file's verdict and its per-page chart, compress
// what needs it, undo an in-place run before closing.

#include "pdf/sizing/size_records.h"
#include "ui/compressor/compressor_view.h"
#include "ui/compressor/undo_backups.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class BatchScanWorker;
class BranchProgressLoadingDialog;
class BranchScanWorker;
class CompressWorker;
class CompressorScanWorker;
class PageSizeChart;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class UserActivityLogger;

class PdfCompressorDialog : public QDialog {
    Q_OBJECT
public:
    explicit PdfCompressorDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);
    ~PdfCompressorDialog() override;

    // The user's actions.
    void browse_single_pdf();
    void browse_batch_folder();
    void browse_branch_folder();
    void scan_batch_folder();
    void scan_branch_folder();
    void execute_compression();
    void execute_signed_compression();
    void execute_branch_copy_compression(int auto_close_delay_ms = 1500);
    void perform_undo();
    void cleanup_backups();
    void reject() override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class CompressorDialogProbe;   // the tests' view of the state below

    UserActivityLogger *logger;
    CompressionFileList batch_files_info;
    CompressionFileList branch_non_pdf_files;
    QPointer<BranchScanWorker> branch_scan_worker;
    QPointer<BatchScanWorker> batch_scan_worker;
    QPointer<CompressorScanWorker> _active_scan;
    bool _scanning = false;
    UndoBackups undo_backups;
    bool _allow_signature_removal = false;
    std::vector<int> _job_rows;

    CompressorMode _mode() const;
    CompressionRules _rules() const;
    void _populate_single_file(const QString &path);

    // Derived view.
    void _render_row(int idx);
    void _fit_finding_columns();
    void _refresh_view();
    // Badges, summary and buttons; the banner stays as it is.
    CompressorView _refresh_controls();
    void _on_rules_changed();
    void _on_table_selection_changed();
    void _set_status(BannerKind kind, const QString &text);

    // Widgets.
    QCheckBox *chk_rule_file = nullptr;
    QCheckBox *chk_rule_page = nullptr;
    QLabel *lbl_rule_file = nullptr;
    QLabel *lbl_rule_page = nullptr;
    QFrame *card_rule_file = nullptr;
    QFrame *card_rule_page = nullptr;
    QPushButton *btn_mode_single = nullptr;
    QPushButton *btn_mode_batch = nullptr;
    QPushButton *btn_mode_branch = nullptr;
    QWidget *row_single = nullptr;
    QWidget *row_batch = nullptr;
    QWidget *row_branch = nullptr;
    QLineEdit *txt_single_path = nullptr;
    QLineEdit *txt_batch_folder = nullptr;
    QLineEdit *txt_branch_folder = nullptr;
    QCheckBox *chk_recursive = nullptr;
    QPushButton *btn_browse_single = nullptr;
    QPushButton *btn_browse_batch = nullptr;
    QPushButton *btn_browse_branch = nullptr;
    QLabel *lbl_summary = nullptr;
    QTableWidget *table = nullptr;
    QLabel *lbl_inspector = nullptr;
    PageSizeChart *chart = nullptr;
    QLabel *lbl_status = nullptr;
    QProgressBar *progress_bar = nullptr;
    QCheckBox *chk_overwrite = nullptr;
    QCheckBox *chk_open_result = nullptr;
    QLabel *lbl_save_hint = nullptr;
    QPushButton *btn_undo = nullptr;
    QPushButton *btn_close = nullptr;
    QPushButton *btn_signed = nullptr;
    QPushButton *btn_compress = nullptr;

    // Layout.
    void _size_to_screen();
    void _build();
    QFrame *_card(QVBoxLayout *&layout);
    QWidget *_step_header(const QString &number, const QString &title, QLabel *extra = nullptr);
    QFrame *_rule_card(const QString &icon, const QString &check_text, const QString &desc, QLabel *&badge,
                       QCheckBox *&check);
    void _style_rule_state(QFrame *frame, QLabel *lbl, const std::optional<bool> &ok, const QString &text);
    QWidget *_build_rules();
    QWidget *_build_step1();
    QWidget *_build_step2();
    QWidget *_build_step3();
    void _connect();
    QTableWidgetItem *_cell(const CellSpec &spec) const;

    // Modes and scans.
    void _on_mode_toggled(bool checked);
    void _on_mode_changed();
    void _on_single_path_edited();
    void _on_single_path_finished();
    void _update_save_hint();
    void _fill_rows();
    void _clear_list();
    void _cancel_scans();
    void _start_scan(CompressorScanWorker *worker);
    bool _is_stale_signal(const QObject *sender) const;
    void _on_files_discovered(const CompressionFileList &pdfs, const CompressionFileList &others);
    void _on_page_detail(int index, const PdfScanReport &report);
    void _on_scan_progress(int current, int total, const QString &message);
    void _on_scan_finished();
    void _schedule_refresh();
    void _refresh_inspector_if_current(int row);

    // Runs.
    void _on_compress_progress(double percent, const QString &status, const QString &file, const QString &detail);
    void _on_batch_file_compressed(int job_index, const CompressionRowResult &result);
    void _on_batch_compression_finished(const CompressionRunSummary &summary);
    void _on_branch_file_compressed(int index, const CompressionRowResult &result);
    void _on_branch_compression_finished(const CompressionRunSummary &summary);
    // Starts the worker and shows its progress window until it closes.
    void _run_in_window(CompressWorker *worker, BranchProgressLoadingDialog &window);
    bool _confirm_close();
    void _disable_run_buttons();
    void _retire_undo_backups();

    QButtonGroup *mode_group_ = nullptr;
    QTimer *refresh_timer_ = nullptr;
    // The run's progress window was asked to stop; its worker has not ended yet.
    bool stop_requested_ = false;
};
