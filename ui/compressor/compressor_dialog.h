#pragma once
// The size-reduction tool's window: tick the rules, choose a file, a folder or
// a whole party cell, read each file's verdict and its per-page chart, compress
// what needs it, undo an in-place run before closing. A frame around its parts:
// the rule cards, the modes, the file table, the run bar, the scans and the runs.

#include "ui/compressor/compressor_view.h"

#include <QDialog>

class CompressorFileTable;
class CompressorModesPane;
class CompressorRulesPane;
class CompressorRunBar;
class CompressorRuns;
class CompressorScans;
class QTimer;
class UserActivityLogger;
struct RunTarget;

class PdfCompressorDialog : public QDialog {
    Q_OBJECT
public:
    explicit PdfCompressorDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);
    ~PdfCompressorDialog() override;

    // The user's actions.
    void scan_batch_folder();
    void scan_branch_folder();
    void execute_compression();
    void execute_signed_compression();
    void perform_undo();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class CompressorDialogProbe;   // tests

    void size_to_screen();
    void build();
    void connect_parts();
    RunTarget run_target() const;

    void on_mode_changed();
    void on_rules_changed();
    void on_single_path_edited();
    void on_single_path_finished();
    void scan_single_file(const QString &path);
    void update_save_hint();
    // Badges, summary and buttons, and the banner unless a scan is busy.
    void refresh_view();
    // Badges, summary and buttons; the banner stays as it is.
    CompressorView refresh_controls();

    UserActivityLogger *logger;
    CompressorRulesPane *rules_ = nullptr;
    CompressorModesPane *modes_ = nullptr;
    CompressorFileTable *table_ = nullptr;
    CompressorRunBar *bar_ = nullptr;
    CompressorScans *scans_ = nullptr;
    CompressorRuns *runs_ = nullptr;
    QTimer *refresh_timer_ = nullptr;
    bool shown_before_ = false;
};
