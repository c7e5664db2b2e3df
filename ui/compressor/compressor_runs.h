#pragma once
// The size tool's runs: a folder or single-file run (in place with its undo,
// or into new files beside the sources), the branch copy into <cell>_1MB, each
// on a worker followed by its progress window; then the banner, the journal
// record, the toast, and the undo of every in-place run until the window closes.

#include "pdf/sizing/size_records.h"
#include "services/activity_types.h"
#include "ui/compressor/compressor_view.h"
#include "ui/compressor/undo_backups.h"

#include <QObject>
#include <QString>

#include <vector>

class BranchProgressLoadingDialog;
class CompressWorker;
class CompressorFileTable;
class CompressorRunBar;
class QWidget;
class UserActivityLogger;

// What a run works on, as the window shows it when the run is asked for.
struct RunTarget {
    CompressorMode mode = CompressorMode::single;
    CompressionRules rules;
    QString batch_folder;
    QString branch_folder;
};

class CompressorRuns : public QObject {
    Q_OBJECT
public:
    // window: where questions, progress windows and toasts are shown.
    CompressorRuns(QWidget &window, UserActivityLogger *logger, CompressorFileTable &table, CompressorRunBar &bar);

    void run(const RunTarget &target);
    // Asks, then runs with the signed files stripped of their signatures into new copies.
    void run_signed(const RunTarget &target);
    // Puts the originals of the in-place runs back, after asking.
    void undo();

    // Says when originals of runs that were cut off (the window or the program
    // ended before their undo or close) are still kept, and where to get them back.
    void tell_stranded_backups();

    // True when nothing would be lost by closing, or the user said to close anyway.
    bool confirm_close();
    // Deletes the undo backups of every run.
    void discard_backups();

signals:
    // What the listed files show has changed: badges, summary, buttons, banner.
    void view_changed();
    // As view_changed, the banner kept as it is.
    void controls_changed();

private:
    friend class CompressorDialogProbe;   // tests

    void run_folder(const RunTarget &target);
    void run_branch(const RunTarget &target, int auto_close_delay_ms = 1500);
    // Starts the worker and shows its progress window until it closes.
    void run_in_window(CompressWorker *worker, BranchProgressLoadingDialog &window);
    void on_progress(double percent, const QString &status, const QString &file, const QString &detail);
    void on_folder_file_done(int job_index, const CompressionRowResult &result);
    void on_folder_run_finished(const CompressionRunSummary &summary);
    void on_branch_run_finished(const CompressionRunSummary &summary);
    // The journal record, the result folder opened if asked for, and the toast of a run not stopped.
    void tell_finished(const CompressionRunSummary &summary, ActivityType type, const QString &description,
                       const QString &toast, int toast_ms);

    QWidget &window_;
    UserActivityLogger *logger_;
    CompressorFileTable &table_;
    CompressorRunBar &bar_;
    UndoBackups undo_backups;
    bool allow_signature_removal_ = false;
    // The table rows of the folder run's jobs, by job index.
    std::vector<int> job_rows_;
    // The run's progress window was asked to stop; its worker has not ended yet.
    bool stop_requested_ = false;
};
