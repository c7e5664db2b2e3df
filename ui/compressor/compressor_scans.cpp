/*
 * Runs one background scan at a time to list PDF files into the table and measure their pages, and
 * reports progress on the run bar. Each public scan cancels the previous one, clears the table and
 * hands a new worker to start. start wires the worker's signals through is_stale, so only the
 * worker held in active_scan_ reaches the on_* handlers. on_files_discovered fills the table, and
 * on_page_detail and on_progress update it during measuring. on_finished clears the active worker
 * and picks the first row to work on.
 */
#include "ui/compressor/compressor_scans.h"

#include "base/native_names.h"
#include "ui/compressor/compressor_file_table.h"
#include "ui/compressor/compressor_run_bar.h"
#include "ui/compressor/compressor_workers.h"

namespace {

// Longest time, in milliseconds, that cancel blocks on each running worker before it moves on.
constexpr int kScanWaitMs = 1000;

}  // namespace

CompressorScans::CompressorScans(CompressorFileTable &table, CompressorRunBar &bar, QObject *parent)
    : QObject(parent), table_(table), bar_(bar)
{
}

// Cancelling here asks any running worker thread to stop before the table and bar references held
// by this object go away.
CompressorScans::~CompressorScans() { cancel(); }

void CompressorScans::scan_file(const CompressionFileInfo &file, const QString &folder)
{
    // Cancel comes before clear, so a late signal from the old worker is already stale and cannot
    // refill the cleared table.
    cancel();
    table_.clear();
    // The scan gets a one-element list, so it measures just this file; select_first is true so its
    // row is selected once it is listed.
    start(new BatchScanWorker(folder, false, CompressionFileList{file}), true);
}

void CompressorScans::scan_folder(const QString &folder, bool recursive)
{
    cancel();
    table_.clear();
    start(new BatchScanWorker(folder, recursive), false);
}

void CompressorScans::scan_branch(const QString &folder)
{
    cancel();
    table_.clear();
    start(new BranchScanWorker(folder), false);
}

void CompressorScans::start(CompressorScanWorker *worker, bool select_first)
{
    // scanning_ stays true until on_finished or cancel resets it; the progress bar restarts from
    // zero for the new scan.
    scanning_ = true;
    select_first_ = select_first;
    bar_.set_progress(0);
    // A branch worker reports PDFs and other files separately, while a batch worker reports PDFs
    // only, so the batch lambda passes an empty list for the others.
    if (auto *branch = qobject_cast<BranchScanWorker *>(worker)) {
        connect(branch, &BranchScanWorker::files_discovered_signal, this,
                [this, branch](const CompressionFileList &pdfs, const CompressionFileList &others) {
                    if (!is_stale(branch))
                        on_files_discovered(pdfs, others);
                });
        // Only the pointer of the matching kind is replaced; the other may still hold an older
        // worker of the other kind, which is why cancel checks both.
        branch_scan_worker = branch;
    } else if (auto *batch = qobject_cast<BatchScanWorker *>(worker)) {
        connect(batch, &BatchScanWorker::files_discovered_signal, this, [this, batch](const CompressionFileList &pdfs) {
            if (!is_stale(batch))
                on_files_discovered(pdfs, {});
        });
        batch_scan_worker = batch;
    }
    connect(worker, &CompressorScanWorker::progress_signal, this,
            [this, worker](int current, int total, const QString &) {
                if (!is_stale(worker))
                    on_progress(current, total);
            });
    connect(worker, &CompressorScanWorker::page_detail_signal, this,
            [this, worker](int index, const PdfScanReport &report) {
                if (!is_stale(worker))
                    on_page_detail(index, report);
            });
    connect(worker, &CompressorScanWorker::finished_signal, this, [this, worker] {
        if (!is_stale(worker))
            on_finished();
    });
    // A worker lives until its thread ends, also after a newer scan took its place.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // active_scan_ must be set before worker->start(), otherwise the worker's first signals would
    // be dropped as stale.
    active_scan_ = worker;
    emit view_changed();
    bar_.set_status(BannerKind::busy, QStringLiteral("⏳ Đang tìm file PDF…"));
    worker->start();
}

void CompressorScans::cancel()
{
    for (CompressorScanWorker *worker :
         {static_cast<CompressorScanWorker *>(branch_scan_worker.data()),
          static_cast<CompressorScanWorker *>(batch_scan_worker.data())}) {
        if (worker && worker->isRunning()) {
            worker->request_cancel();
            // If the thread does not stop within the wait, it keeps running, but cancel has
            // already cleared active_scan_, so its later signals change nothing; deleteLater frees
            // it when its thread ends.
            worker->wait(kScanWaitMs);
        }
    }
    active_scan_ = nullptr;
    scanning_ = false;
}

// Stale means no scan is active, or the signal comes from a worker other than the active one.
bool CompressorScans::is_stale(const QObject *sender) const { return !active_scan_ || sender != active_scan_.data(); }

void CompressorScans::on_files_discovered(const CompressionFileList &pdfs, const CompressionFileList &others)
{
    table_.set_files(pdfs, others);
    // Selection follows set_files only for single-file scans; folder and branch scans leave it to
    // select_first_to_work at the end.
    if (select_first_ && !table_.empty())
        table_.select_row(0);
    emit view_changed();
    if (!table_.empty())
        bar_.set_status(BannerKind::busy, QStringLiteral("⏳ Đã tìm thấy %1 file PDF. Đang đo dung lượng từng trang…")
                                              .arg(table_.files().size()));
}

void CompressorScans::on_page_detail(int index, const PdfScanReport &report)
{
    // The view is refreshed only when the table reports that the page report changed a row.
    if (table_.set_page_report(index, report))
        emit view_changed_soon();
}

// The file being measured: the current one of the list the scan found.
void CompressorScans::on_progress(int current, int total)
{
    // Progress uses a 0 to 1000 scale: file 3 of 8 gives 3/8 × 1000 = 375; a zero total leaves the
    // bar where it was.
    if (total > 0)
        bar_.set_progress(static_cast<int>(static_cast<double>(current) / total * 1000));
    const CompressionFileList &files = table_.files();
    // current is 1-based, so file 3 is files[2]; outside 1 to the list size, the status text gets
    // an empty path.
    const QString rel = current >= 1 && current <= static_cast<int>(files.size())
                            ? native::shown(files[static_cast<std::size_t>(current - 1)].rel_path)
                            : QString();
    bar_.set_status(BannerKind::busy, scan_progress_text(current, total, rel));
}

void CompressorScans::on_finished()
{
    // Clearing active_scan_ makes any signal queued after finished stale; the view is refreshed
    // before the first row to work on is chosen.
    active_scan_ = nullptr;
    scanning_ = false;
    bar_.set_progress(0);
    emit view_changed();
    table_.select_first_to_work();
}
