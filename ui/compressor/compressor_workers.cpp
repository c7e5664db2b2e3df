/*
 * Runs the size-reduction tool's background work on worker threads: two scans that list files and
 * then measure each PDF's pages, and two compression runs that hand a job to run_batch_compression
 * or run_branch_copy_compression. Each worker copies its inputs at construction, and each run()
 * body goes through run_guarded. A scan emits the discovered list first and then one
 * page_detail_signal per measured file, so the receiver already has the rows those indexes refer
 * to. Compression progress is collected in a StepQueue and re-emitted in batches from the worker
 * object's own thread, while per-file results and stats are emitted as they happen.
 */
#include "ui/compressor/compressor_workers.h"

#include "pdf/sizing/size_scan.h"
#include "base/native_names.h"
#include "ui/compressor/compressor_texts.h"
#include "ui/services/exception_hook.h"

namespace {

// Registers the payload types so queued connections can copy them between the worker thread and
// the receiver's thread; both worker base constructors call it, before any of these signals can be
// emitted.
void register_types()
{
    qRegisterMetaType<PdfScanReport>("PdfScanReport");
    qRegisterMetaType<CompressionFileList>("CompressionFileList");
    qRegisterMetaType<CompressionRowResult>("CompressionRowResult");
    qRegisterMetaType<CompressionRunSummary>("CompressionRunSummary");
}

// The longest a step waits for a window that is far behind.
constexpr auto kMaxStepPause = std::chrono::milliseconds(3);

// Packs the batch arguments into a job, moving the strings, list and level in. The page rule
// becomes enforce_500kb and the file rule enforce_20mb; file_rule comes last in the parameter
// list, after allow_signature_removal, so callers must keep that order.
BatchCompressJob batch_job(QString folder, QString out_folder, CompressionFileList files, bool is_overwrite,
                           CompressionLevel level, bool under_20mb, bool page_rule, bool allow_signature_removal,
                           bool file_rule)
{
    BatchCompressJob job;
    job.folder = std::move(folder);
    job.out_folder = std::move(out_folder);
    job.files = std::move(files);
    job.is_overwrite = is_overwrite;
    job.selected_level = std::move(level);
    job.compress_under_20mb = under_20mb;
    job.enforce_500kb = page_rule;
    job.allow_signature_removal = allow_signature_removal;
    job.enforce_20mb = file_rule;
    return job;
}

// Same packing for a branch run, with PDFs and other files kept in separate lists; the rule flags
// map as in batch_job.
BranchCompressJob branch_job(QString branch_folder, QString target_root, CompressionFileList pdfs,
                             CompressionFileList others, CompressionLevel level, bool under_20mb, bool page_rule,
                             bool allow_signature_removal, bool file_rule)
{
    BranchCompressJob job;
    job.branch_folder = std::move(branch_folder);
    job.target_root = std::move(target_root);
    job.pdf_items = std::move(pdfs);
    job.non_pdf_items = std::move(others);
    job.selected_level = std::move(level);
    job.compress_under_20mb = under_20mb;
    job.enforce_500kb = page_rule;
    job.allow_signature_removal = allow_signature_removal;
    job.enforce_20mb = file_rule;
    return job;
}

}  // namespace

// ---- scans ----

CompressorScanWorker::CompressorScanWorker(QObject *parent) : RunWorker(parent) { register_types(); }

// Reports one progress step per file as it starts, numbered from 1 (the third of 10 reports 3/10),
// and one page_detail_signal per finished file with its 0-based index in pdfs. finished_signal is
// sent only when measure_in_order covered every file and no cancel arrived afterwards, so a
// stopped scan ends without it.
void CompressorScanWorker::measure(const CompressionFileList &pdfs)
{
    const int n = static_cast<int>(pdfs.size());
    const bool complete = measure_in_order(
        pdfs, [this] { return is_cancelled(); },
        [&](int i) {
            report(i + 1, n,
                                 QStringLiteral("Đang phân tích trang (%1/%2): ").arg(i + 1).arg(n) +
                                     native::shown(pdfs[static_cast<std::size_t>(i)].rel_path));
        },
        [this](int i, const PdfScanReport &report) { emit page_detail_signal(i, report); });
    if (complete && !is_cancelled())
        emit finished_signal();
}

BatchScanWorker::BatchScanWorker(QString folder_path, bool deep, std::optional<CompressionFileList> list,
                                 QObject *parent)
    : CompressorScanWorker(parent), folder(std::move(folder_path)), recursive(deep), files(std::move(list))
{
}

void BatchScanWorker::run()
{
    run_guarded([this] {
        // Given records are measured as they are; otherwise the folder is listed, recursively when
        // asked. An absent list or a cancel ends the run with neither files_discovered_signal nor
        // finished_signal.
        std::optional<CompressionFileList> pdfs =
            files ? files : list_pdf_files(folder, recursive, [this] { return is_cancelled(); });
        if (!pdfs || is_cancelled())
            return;
        // Announced before measuring, so every index a later page_detail_signal carries points
        // into a list the receiver already has.
        emit files_discovered_signal(*pdfs);
        measure(*pdfs);
    });
}

BranchScanWorker::BranchScanWorker(QString folder_path, QObject *parent)
    : CompressorScanWorker(parent), folder(std::move(folder_path))
{
}

void BranchScanWorker::run()
{
    run_guarded([this] {
        // Only the PDFs are measured; the other files are announced with them but never scanned.
        const std::optional<BranchListing> listing = list_branch_files(folder, [this] { return is_cancelled(); });
        if (!listing || is_cancelled())
            return;
        emit files_discovered_signal(listing->pdfs, listing->others);
        measure(listing->pdfs);
    });
}

// ---- compression runs ----

CompressWorker::CompressWorker(QObject *parent) : RunWorker(parent) { register_types(); }

// Builds the callbacks the run calls from its own thread. They capture this, so they hold only
// while the worker lives. Progress goes through push_step to be throttled; file results and stats
// become signals at once; control() is handed over by pointer, so the run shares the worker's own
// control object.
CompressionEvents CompressWorker::events()
{
    CompressionEvents e;
    e.progress = [this](double pct, const QString &status, const QString &file, const QString &detail) {
        push_step({pct, status, file, detail});
    };
    e.file_completed = [this](int i, const CompressionRowResult &r) { emit file_completed_signal(i, r); };
    e.stats = [this](int copied, int done, int total, std::int64_t saved) {
        emit stats_signal(copied, done, total, saved);
    };
    e.control = &control();
    return e;
}

void CompressWorker::push_step(CompressStep step)
{
    // The first step of a batch asks the window's thread to send the batch on.
    if (steps_.push(std::move(step)))
        QMetaObject::invokeMethod(this, &CompressWorker::send_steps, Qt::QueuedConnection);
    // Each step then calls pace with kMaxStepPause and the cancel check, letting the queue hold
    // the run thread back while the window is behind.
    steps_.pace(kMaxStepPause, [this] { return is_cancelled(); });
}

// Runs through the queued call on the worker object's thread. take() empties the queue, so each
// step pushed so far is emitted once and in order, and the next push starts a new batch.
void CompressWorker::send_steps()
{
    for (const CompressStep &step : steps_.take())
        emit progress_signal(step.percent, step.status, step.current_file, step.detail);
}

BatchFolderCompressWorker::BatchFolderCompressWorker(QString folder, QString out_folder,
                                                     CompressionFileList batch_files_info, bool is_overwrite,
                                                     CompressionLevel selected_level, bool compress_under_20mb,
                                                     bool enforce_500kb, bool allow_signature_removal,
                                                     bool enforce_20mb, QObject *parent)
    : CompressWorker(parent),
      job(batch_job(std::move(folder), std::move(out_folder), std::move(batch_files_info), is_overwrite,
                    std::move(selected_level), compress_under_20mb, enforce_500kb, allow_signature_removal,
                    enforce_20mb))
{
}

// Reads the word for CompressionStatus::failed from status_word instead of keeping a text of its
// own.
QString BatchFolderCompressWorker::_fail_text() const { return status_word(CompressionStatus::failed).text; }

void BatchFolderCompressWorker::run()
{
    // finished_signal carries whatever summary run_batch_compression returns, cancelled or not;
    // anything thrown out of the run is left to run_guarded.
    run_guarded([this] { emit finished_signal(run_batch_compression(job, events())); });
}

BranchCopyCompressWorker::BranchCopyCompressWorker(QString branch_folder, QString target_root,
                                                   CompressionFileList pdf_items, CompressionFileList non_pdf_items,
                                                   CompressionLevel selected_level, bool compress_under_20mb,
                                                   bool enforce_500kb, bool allow_signature_removal,
                                                   bool enforce_20mb, QObject *parent)
    : CompressWorker(parent),
      job(branch_job(std::move(branch_folder), std::move(target_root), std::move(pdf_items),
                     std::move(non_pdf_items), std::move(selected_level), compress_under_20mb, enforce_500kb,
                     allow_signature_removal, enforce_20mb))
{
}

void BranchCopyCompressWorker::run()
{
    run_guarded([this] {
        // The branch run yields either a summary or an error text, and the matching one of
        // finished_signal and error_signal is emitted.
        const BranchRunOutcome outcome = run_branch_copy_compression(job, events());
        if (outcome.summary)
            emit finished_signal(*outcome.summary);
        else
            emit error_signal(outcome.error);
    });
}
