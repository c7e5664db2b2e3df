/*
 * Runs compressions for the compressor window. A request goes to either a folder run (single and
 * batch modes) or a branch copy run. Each run builds a worker thread, connects its signals back
 * here or to the file table, and then blocks in a modal progress window until that window closes.
 * Folder results reach table rows through job_rows_, and any backup a result carries is added to
 * undo_backups. undo_backups grows across runs until undo restores it, or discard_backups drops
 * it. When a worker finishes, the banner is set from its summary; unless the run was cancelled, it
 * is also logged and announced with a toast.
 */
#include "ui/compressor/compressor_runs.h"

#include "pdf/sizing/size_backups.h"
#include "pdf/sizing/size_run.h"
#include "services/user_prefs_activity.h"
#include "ui/compressor/compressor_file_table.h"
#include "ui/compressor/compressor_run_bar.h"
#include "ui/compressor/compressor_texts.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/compressor/progress_window.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Last path component, so "/data/cell_1MB" gives "cell_1MB"; only the branch toast uses it.
QString base_name(const QString &path) { return QFileInfo(path).fileName(); }

// Joins the given lines with newlines; an empty QString among them makes a blank line between
// paragraphs of a question.
QString join_lines(std::initializer_list<QString> lines)
{
    QStringList list(lines);
    return list.join(QLatin1Char('\n'));
}

}  // namespace

// The window is the QObject parent, so this object is deleted with the window; logger may be null
// and is checked before each use.
CompressorRuns::CompressorRuns(QWidget &window, UserActivityLogger *logger, CompressorFileTable &table,
                               CompressorRunBar &bar)
    : QObject(&window), window_(window), logger_(logger), table_(table), bar_(bar)
{
}

// ---- starting a run ----

void CompressorRuns::run_signed(const RunTarget &target)
{
    // The count of table files in the Signed state under the target's rules, shown only in the
    // question.
    const int n = count_state(table_.files(), target.rules, FileState::Signed);
    const auto answer = prompts::question(
        &window_, QStringLiteral("Gỡ chữ ký số để nén"),
        join_lines({QStringLiteral("Có %1 file có chữ ký số cần nén.").arg(n), QString(),
                    QStringLiteral("Phần mềm sẽ tạo BẢN MỚI không có chữ ký số rồi nén (file đã ký được giữ nguyên)."),
                    QStringLiteral("Sau đó bạn cần ký số lại bản mới."), QString(), QStringLiteral("Tiếp tục?")}),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Any answer but Yes, including closing the box, starts nothing and leaves the flag lowered.
    if (answer != QMessageBox::Yes)
        return;
    // The flag is raised only for this one run. run returns only after the progress window closes,
    // and the worker received the flag when it was built. Reset's destructor lowers it on every
    // way out of this method, so a later ordinary run never strips signatures.
    allow_signature_removal_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{allow_signature_removal_};
    run(target);
}

void CompressorRuns::run(const RunTarget &target)
{
    // Single and batch modes both go through run_folder; they differ only in which folder it uses.
    if (target.mode == CompressorMode::branch)
        run_branch(target);
    else
        run_folder(target);
}

void CompressorRuns::run_folder(const RunTarget &target)
{
    if (table_.empty()) {
        prompts::information(&window_, QStringLiteral("Chưa có file"),
                             QStringLiteral("Vui lòng chọn file hoặc thư mục PDF trước."));
        return;
    }
    const CompressionRules rules = target.rules;
    // Table row indices to compress. The signature flag is passed along, so the choice can depend
    // on whether this run may strip signatures.
    const std::vector<int> jobs = rows_to_compress(table_.files(), rules, allow_signature_removal_);
    // Nothing qualifies: the view is refreshed, but no worker starts and the run buttons stay
    // enabled.
    if (jobs.empty()) {
        emit view_changed();
        return;
    }
    // Single mode works in the folder of the one listed file, so "/docs/a.pdf" gives "/docs";
    // batch mode uses the chosen batch folder.
    const QString folder = target.mode == CompressorMode::single
                               ? QFileInfo(table_.files().front().file_path).absolutePath()
                               : target.batch_folder;

    // The undo keeps what earlier runs replaced: it puts back every original since the window opened.
    bar_.disable_run_buttons();
    // Must be set before the worker starts, because on_folder_file_done maps job index i through
    // it: records[i] is table row jobs[i].
    job_rows_ = jobs;
    CompressionFileList records;
    for (int row : jobs) {
        // Old badges are cleared only for rows in this run; other rows keep their earlier results.
        table_.clear_result(row);
        records.push_back(table_.files()[static_cast<std::size_t>(row)]);
    }

    // The same folder is passed as both source and destination; whether originals are overwritten
    // comes from the run bar.
    auto *worker = new BatchFolderCompressWorker(folder, folder, records, bar_.overwrite(), QStringLiteral("auto"),
                                                 false, rules.page_rule, allow_signature_removal_, rules.file_rule);
    connect(worker, &CompressWorker::file_completed_signal, this, &CompressorRuns::on_folder_file_done);
    connect(worker, &CompressWorker::finished_signal, this, &CompressorRuns::on_folder_run_finished);
    connect(worker, &CompressWorker::progress_signal, this, &CompressorRuns::on_progress);
    // The worker deletes itself once its thread ends; no pointer to it is kept here.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    // Zero non-PDF files, and the same 1500 ms value that run_branch uses by default for its
    // auto-close delay.
    BranchProgressLoadingDialog window(worker, folder, static_cast<int>(jobs.size()), 0, 1500, &window_,
                                       QStringLiteral("Đang nén PDF — chuẩn CSDL 4.0"),
                                       QStringLiteral("⚡ ĐANG NÉN %1 FILE PDF").arg(jobs.size()), compressor::_target_text(rules),
                                       QStringLiteral("📂 Mở thư mục"));
    // Blocks until the progress window closes; the finished handler has normally run by then.
    run_in_window(worker, window);
    // The end of the run told its outcome in the banner; a run without a summary still frees the buttons.
    emit controls_changed();
    // Reflects every backup kept since the window opened, not only this run's.
    bar_.set_undo_enabled(!undo_backups.empty());
}

// auto_close_delay_ms is handed to the progress window; 1500 ms by default.
void CompressorRuns::run_branch(const RunTarget &target, int auto_close_delay_ms)
{
    const QString branch = target.branch_folder;
    if (branch.isEmpty() || !QFileInfo(branch).isDir()) {
        prompts::warning(&window_, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn thư mục Chi bộ hợp lệ."));
        return;
    }
    // The run needs at least one listed file, PDF or not, in the branch folder.
    if (table_.empty() && table_.other_files().empty()) {
        prompts::warning(&window_, QStringLiteral("Thông báo"), QStringLiteral("Thư mục Chi bộ không có tệp nào."));
        return;
    }
    // Yields either the copy folder's path or an error text; a false result shows that text and
    // stops.
    const BranchTarget derived = derive_branch_target(branch);
    if (!derived) {
        prompts::warning(&window_, QStringLiteral("Thông báo"), derived.error);
        return;
    }
    const QString copy = derived.target;
    // An existing folder with any entry, hidden and system ones included, needs consent to be
    // updated; a missing or empty folder goes ahead without asking.
    if (QFileInfo(copy).isDir() && !QDir(copy).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const auto answer = prompts::question(
            &window_, QStringLiteral("Thư mục _1MB đã có"),
            join_lines({QStringLiteral("Thư mục đích đã tồn tại:"), copy, QString(),
                        QStringLiteral("Cập nhật (ghi đè các tệp trùng tên) vào thư mục này?")}),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Creates the copy folder and any missing parents; the result is not checked here.
    QDir().mkpath(copy);

    bar_.disable_run_buttons();
    // Every listed PDF is part of a branch run, so every row's old result is cleared, not a chosen
    // subset.
    const int pdf_count = static_cast<int>(table_.files().size());
    for (int i = 0; i < pdf_count; ++i)
        table_.clear_result(i);
    const CompressionRules rules = target.rules;
    auto *worker = new BranchCopyCompressWorker(branch, copy, table_.files(), table_.other_files(),
                                                QStringLiteral("auto"), false, rules.page_rule,
                                                allow_signature_removal_, rules.file_rule);
    // The worker's file index is used directly as the table row, because it was given the whole
    // table list in order.
    connect(worker, &CompressWorker::file_completed_signal, &table_, &CompressorFileTable::set_result);
    connect(worker, &CompressWorker::finished_signal, this, &CompressorRuns::on_branch_run_finished);
    connect(worker, &CompressWorker::progress_signal, this, &CompressorRuns::on_progress);
    // The banner takes rich text, so the error is escaped before the icon is prepended.
    connect(worker, &CompressWorker::error_signal, this, [this](const QString &error) {
        bar_.set_progress(0);
        bar_.set_status(BannerKind::bad, QStringLiteral("❌ ") + error.toHtmlEscaped());
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    BranchProgressLoadingDialog window(worker, copy, pdf_count, static_cast<int>(table_.other_files().size()),
                                       auto_close_delay_ms, &window_,
                                       QStringLiteral("Đang sao chép & nén Chi bộ — chuẩn CSDL 4.0"),
                                       QStringLiteral("⚡ ĐANG SAO CHÉP & NÉN SANG THƯ MỤC _1MB"), compressor::_target_text(rules),
                                       QStringLiteral("📂 Mở thư mục _1MB"));
    // Blocks until the progress window closes.
    run_in_window(worker, window);
    // Branch runs write only into the copy folder, so the undo state is left as it was.
    emit controls_changed();
}

// ---- while a run lasts ----

void CompressorRuns::run_in_window(CompressWorker *worker, BranchProgressLoadingDialog &window)
{
    // Reset so that a stop asked for in an earlier run cannot silence this run's progress text.
    stop_requested_ = false;
    // The connection ends when the stack-held progress window is destroyed at the end of the
    // calling run method.
    connect(&window, &BranchProgressLoadingDialog::stop_requested, this, [this] {
        stop_requested_ = true;
        bar_.set_status(BannerKind::busy, QStringLiteral("⏳ Đang dừng an toàn..."));
    });
    // Started before exec, whose event loop then delivers the worker's queued signals to the slots
    // here.
    worker->start();
    window.exec();
    // Cleared once the window is gone, so later progress text is shown again.
    stop_requested_ = false;
}

void CompressorRuns::on_progress(double percent, const QString &status, const QString &file, const QString &)
{
    bar_.set_progress(percent_bar_value(percent));
    // After a stop was asked for, the banner says so until the run's summary arrives.
    if (!stop_requested_)
        bar_.set_status(BannerKind::busy, compress_progress_text(status, file));
}

void CompressorRuns::on_folder_file_done(int job_index, const CompressionRowResult &result)
{
    // Job indices come from the worker; an index outside job_rows_ is ignored.
    if (job_index < 0 || job_index >= static_cast<int>(job_rows_.size()))
        return;
    const int row = job_rows_[static_cast<std::size_t>(job_index)];
    // The mapped row may no longer exist in the table, so it is checked again.
    if (row < 0 || row >= static_cast<int>(table_.files().size()))
        return;
    if (result.backup_item) {
        UndoBackupItem item = *result.backup_item;
        // The backup is stored with the table row the job came from, not with its job index.
        item.row = row;
        undo_backups.add(item);
    }
    table_.set_result(row, result);
}

// ---- end of a run ----

void CompressorRuns::on_folder_run_finished(const CompressionRunSummary &summary)
{
    bar_.set_progress(0);
    emit view_changed();
    bar_.set_undo_enabled(!undo_backups.empty());
    const Banner banner = batch_finish_banner(summary);
    bar_.set_status(banner.kind, banner.text);
    tell_finished(summary, ActivityType::BATCH_COMPRESS_PDF, batch_activity_description(summary),
                  QStringLiteral("Đã nén đạt yêu cầu %1 file PDF.").arg(summary.success_count), 3500);
}

void CompressorRuns::on_branch_run_finished(const CompressionRunSummary &summary)
{
    bar_.set_progress(0);
    emit view_changed();
    // Counts table rows whose result failed after the run; 10 rows with 2 failures gives 2, which
    // is passed to the banner with the summary.
    const CompressionFileList &files = table_.files();
    const int failed = static_cast<int>(std::count_if(files.begin(), files.end(), [](const auto &i) {
        return i.result && i.result->outcome == CompressionOutcome::failed;
    }));
    const Banner banner = branch_finish_banner(summary, failed);
    bar_.set_status(banner.kind, banner.text);
    tell_finished(summary, ActivityType::BRANCH_COPY_COMPRESS, branch_activity_description(summary),
                  QStringLiteral("🎉 Đã sao chép & nén sang %1.").arg(base_name(summary.target_root)), 4000);
}

void CompressorRuns::tell_finished(const CompressionRunSummary &summary, ActivityType type,
                                   const QString &description, const QString &toast, int toast_ms)
{
    // A cancelled run keeps the banner its caller set, but gets no journal entry, no opened folder
    // and no toast.
    if (summary.was_cancelled)
        return;
    if (logger_)
        logger_->log(type, description, summary.success_count);
    // Opens the result folder only when the run bar asks for it and the folder exists.
    if (bar_.open_result() && QFileInfo(summary.target_root).isDir())
        prompts::open_path(summary.target_root);
    show_toast(&window_, toast, summary.target_root, toast_ms);
}

// ---- undo ----

void CompressorRuns::undo()
{
    if (undo_backups.empty()) {
        prompts::information(&window_, QStringLiteral("Hoàn tác"), QStringLiteral("Không có thao tác nào để hoàn tác."));
        return;
    }
    // The count is every backup kept across all in-place runs since the window opened.
    const auto answer = prompts::question(&window_, QStringLiteral("Hoàn tác"),
                                          QStringLiteral("Khôi phục %1 file gốc về như trước khi nén?").arg(undo_backups.size()),
                                          QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The callback is called with each original path that is restored. The row is looked up by
    // path rather than by stored row, and a path no longer listed is skipped.
    const UndoBackups::Undone undone = undo_backups.restore_all([this](const QString &original) {
        // The row that lists the source now, if any: the table may list another folder since.
        const CompressionFileList &files = table_.files();
        const auto listed = std::find_if(files.begin(), files.end(),
                                         [&](const CompressionFileInfo &info) { return info.file_path == original; });
        if (listed == files.end())
            return;
        CompressionRowResult result;
        result.outcome = CompressionOutcome::restored;
        result.status = CompressionStatus::restored;
        // The row index is the iterator's distance from the start of the list.
        table_.set_result(static_cast<int>(listed - files.begin()), result);
    });
    // Undo is turned off after one restore, even when some originals were kept rather than
    // restored.
    bar_.set_undo_enabled(false);
    emit view_changed();
    table_.show_current();
    const Banner banner = undo_banner(undone.restored, undone.kept);
    bar_.set_status(banner.kind, banner.text);
    show_toast(&window_, QStringLiteral("Đã khôi phục %1 file gốc.").arg(undone.restored), QString(), 3000);
}

// ---- backups of runs cut off ----

void CompressorRuns::tell_stranded_backups()
{
    // Looks for backups left in the backup folder by runs that ended without an undo or a close;
    // if none are found, nothing is shown.
    const std::vector<StrandedBackup> stranded = find_stranded_backups(backup_folder_path());
    if (stranded.empty())
        return;
    const StrandedNotice notice = stranded_backups_notice(stranded);
    prompts::Message message;
    message.icon = QMessageBox::Warning;
    message.title = QStringLiteral("Bản gốc chưa hoàn tác");
    message.text = notice.text;
    message.detailed_text = notice.detail;
    prompts::show(&window_, message);
}

// ---- closing ----

bool CompressorRuns::confirm_close()
{
    // With no backups there is nothing to lose, so closing is allowed without asking.
    if (undo_backups.empty())
        return true;
    // No is the default button, so a hurried Enter keeps the window and its undo.
    const auto answer = prompts::question(
        &window_, QStringLiteral("Đóng cửa sổ"),
        join_lines({QStringLiteral("Sau khi đóng sẽ không thể Hoàn tác %1 file đã ghi đè.").arg(undo_backups.size()),
                    QStringLiteral("Vẫn đóng?")}),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void CompressorRuns::discard_backups()
{
    // Drops every kept backup and turns off undo, so confirm_close will no longer ask.
    undo_backups.discard();
    bar_.set_undo_enabled(false);
}
