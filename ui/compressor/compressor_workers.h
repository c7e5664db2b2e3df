#pragma once
// The size-reduction tool's workers: the two scans and the two compression
// runs, each on its own thread with copies of everything it uses.

#include "pdf/sizing/size_records.h"
#include "pdf/sizing/size_run.h"
#include "ui/services/run_worker.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <optional>

Q_DECLARE_METATYPE(PdfScanReport)
Q_DECLARE_METATYPE(CompressionFileList)
Q_DECLARE_METATYPE(CompressionRowResult)
Q_DECLARE_METATYPE(CompressionRunSummary)

// What both scans share: the measuring and its signals (progress_signal: one step a file).
class CompressorScanWorker : public RunWorker {
    Q_OBJECT
signals:
    void page_detail_signal(int index, const PdfScanReport &report);
    void finished_signal();

protected:
    explicit CompressorScanWorker(QObject *parent);
    // Measures every PDF, reporting each as soon as it is ready; then
    // finished_signal, unless cancelled.
    void measure(const CompressionFileList &pdfs);
};

class BatchScanWorker : public CompressorScanWorker {
    Q_OBJECT
public:
    // With files, lists nothing and measures those records.
    BatchScanWorker(QString folder, bool recursive = false, std::optional<CompressionFileList> files = std::nullopt,
                    QObject *parent = nullptr);

    const QString folder;
    const bool recursive;
    const std::optional<CompressionFileList> files;

signals:
    void files_discovered_signal(const CompressionFileList &pdfs);

protected:
    void run() override;
};

class BranchScanWorker : public CompressorScanWorker {
    Q_OBJECT
public:
    explicit BranchScanWorker(QString folder, QObject *parent = nullptr);

    const QString folder;

signals:
    void files_discovered_signal(const CompressionFileList &pdfs, const CompressionFileList &others);

protected:
    void run() override;
};

// A compression run's step as its progress window shows it.
struct CompressStep {
    double percent = 0;
    QString status;
    QString current_file;
    QString detail;
};

// What both compression runs share: the signals (a progress of their own).
class CompressWorker : public RunWorker {
    Q_OBJECT
signals:
    // Emitted on the window's thread, every step in order, a batch at a time.
    void progress_signal(double percent, const QString &status, const QString &current_file, const QString &detail);
    void file_completed_signal(int index, const CompressionRowResult &result);
    void stats_signal(int copied_non_pdf, int completed_pdf, int total_pdf, qint64 bytes_saved);
    void finished_signal(const CompressionRunSummary &summary);
    void error_signal(const QString &message);

protected:
    explicit CompressWorker(QObject *parent);
    // The run's events as signals; its steps go through the one throttle (StepQueue).
    CompressionEvents events();

private:
    void push_step(CompressStep step);
    void send_steps();

    StepQueue<CompressStep> steps_;
};

class BatchFolderCompressWorker : public CompressWorker {
    Q_OBJECT
public:
    BatchFolderCompressWorker(QString folder, QString out_folder, CompressionFileList batch_files_info,
                              bool is_overwrite = true, CompressionLevel selected_level = 2,
                              bool compress_under_20mb = false, bool enforce_500kb = true,
                              bool allow_signature_removal = false, bool enforce_20mb = true,
                              QObject *parent = nullptr);

    const BatchCompressJob job;

    // The status of a file that could not be compressed.
    QString _fail_text() const;

protected:
    void run() override;
};

class BranchCopyCompressWorker : public CompressWorker {
    Q_OBJECT
public:
    BranchCopyCompressWorker(QString branch_folder, QString target_root, CompressionFileList pdf_items,
                             CompressionFileList non_pdf_items, CompressionLevel selected_level = 2,
                             bool compress_under_20mb = true, bool enforce_500kb = true,
                             bool allow_signature_removal = false, bool enforce_20mb = true,
                             QObject *parent = nullptr);

    const BranchCompressJob job;

protected:
    void run() override;
};
