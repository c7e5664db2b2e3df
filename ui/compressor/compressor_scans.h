#pragma once
// The size tool's scans: one at a time on a worker of its own, listing the
// files into the table and measuring their pages. A newer scan or a cancel
// makes the older one's late signals change nothing.

#include "pdf/sizing/size_records.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BatchScanWorker;
class BranchScanWorker;
class CompressorFileTable;
class CompressorRunBar;
class CompressorScanWorker;

class CompressorScans : public QObject {
    Q_OBJECT
public:
    CompressorScans(CompressorFileTable &table, CompressorRunBar &bar, QObject *parent = nullptr);
    ~CompressorScans() override;

    // Each lists anew; the table is cleared first.
    void scan_file(const CompressionFileInfo &file, const QString &folder);
    void scan_folder(const QString &folder, bool recursive);
    void scan_branch(const QString &folder);
    // Asks a running scan to stop and waits a moment for it; its late signals are ignored.
    void cancel();
    bool scanning() const { return scanning_; }

signals:
    // What the listed files show has changed: badges, summary, buttons, banner.
    void view_changed();
    // As view_changed, for the many small changes of a measuring scan.
    void view_changed_soon();

private:
    friend class CompressorDialogProbe;   // tests

    void start(CompressorScanWorker *worker, bool select_first);
    bool is_stale(const QObject *sender) const;
    void on_files_discovered(const CompressionFileList &pdfs, const CompressionFileList &others);
    void on_page_detail(int index, const PdfScanReport &report);
    void on_progress(int current, int total);
    void on_finished();

    CompressorFileTable &table_;
    CompressorRunBar &bar_;
    QPointer<BranchScanWorker> branch_scan_worker;
    QPointer<BatchScanWorker> batch_scan_worker;
    QPointer<CompressorScanWorker> active_scan_;
    bool scanning_ = false;
    // A single file's row is selected as soon as it is listed.
    bool select_first_ = false;
};
