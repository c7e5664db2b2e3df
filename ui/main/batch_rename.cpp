/*
 * Drives one batch rename at a time. execute_rename narrows the preview to READY items, lets the
 * confirmation dialog split them into files to rename and files kept, logs the kept ones and
 * starts a RenameWorker thread. rename_worker marks the running batch: progress and the result are
 * accepted only from that worker, and whichever of on_rename_finished or on_rename_thread_ended
 * comes first clears it, ends the progress run and emits running_changed(false). A cancel asks the
 * worker to stop and waits a bounded time, and the result still arrives by the normal path. Undo
 * runs on the engine directly and is refused while a batch runs.
 */
#include "ui/main/batch_rename.h"

#include "services/user_prefs_activity.h"
#include "ui/main/batch_rename_confirm_dialog.h"
#include "ui/main/rename_worker.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"

#include <QPointer>
#include <QProgressDialog>

namespace {

// Upper bound, in milliseconds, on how long a cancel blocks the GUI thread waiting for the worker
// thread to return.
constexpr int kRenameWaitMs = 3000;
constexpr int kRenameLogEvery = 5;

}  // namespace

BatchRename::BatchRename(const ShellStores &stores, WorkProgress &progress, QWidget *dialog_parent,
                         std::function<QString()> folder)
    : QObject(dialog_parent), stores_(stores), progress_(progress), dialog_parent_(dialog_parent),
      folder_(std::move(folder))
{
}

void BatchRename::execute_rename(const std::vector<PreviewItem> &preview_items)
{
    // A call while a batch is running is ignored, so only one worker at a time renames.
    if (rename_worker)
        return;
    if (preview_items.empty()) {
        prompts::warning(dialog_parent_, QStringLiteral("Thông báo"),
                         QStringLiteral("Không có file nào trong danh sách preview!"));
        return;
    }
    std::vector<PreviewItem> ready;
    // Keeps table order and drops every other status; e.g. 10 rows of which 7 are READY give the
    // dialog 7 items.
    for (const PreviewItem &item : preview_items)
        if (item.status == PreviewStatus::READY)
            ready.push_back(item);
    if (ready.empty()) {
        prompts::information(dialog_parent_, QStringLiteral("Thông báo"),
                             QStringLiteral("Tất cả các file đều đã khớp tên hoặc chưa có quy tắc!"));
        return;
    }

    BatchRenameConfirmDialog dialog(ready, dialog_parent_, stores_.renamer_engine.rules());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The split is read from the dialog object after it closed with Accepted; it is still in
    // scope, so its ticks and mode are still readable.
    const auto [to_rename, excluded] = dialog.get_filtered_items();
    if (to_rename.empty()) {
        prompts::warning(dialog_parent_, QStringLiteral("Thông báo"),
                         QStringLiteral("Tất cả %1 file sẵn sàng đều thuộc danh sách loại trừ (hoặc đã chuẩn hóa đúng "
                                        "tên không dấu)!\nKhông có file nào cần đổi tên.")
                             .arg(ready.size()));
        return;
    }
    if (!excluded.empty()) {
        progress_.append_log(
            QStringLiteral("🚫 Danh sách %1 file bị loại trừ (giữ nguyên tên gốc):").arg(excluded.size()));
        for (const PreviewItem &item : excluded)
            progress_.append_log(QStringLiteral("   • [%1] %2 -> BỎ QUA").arg(item.code, item.original_name));
    }
    progress_.set_bar(0);
    start_rename_worker(to_rename);
}

void BatchRename::start_rename_worker(const std::vector<PreviewItem> &items)
{
    WorkProgress::Look look;
    look.dialog_title = QStringLiteral("🚀 ĐỔI TÊN HÀNG LOẠT");
    look.dialog_label = QStringLiteral("🚀 Đang thực hiện đổi tên hàng loạt tệp tin...");
    look.dialog_maximum = static_cast<int>(items.size());
    look.minimum_duration_ms = 0;
    look.step_label = [](int, int, const QString &message) { return QStringLiteral("🚀 ") + message; };
    look.log_every = kRenameLogEvery;
    look.log_prefix = QStringLiteral("⏳ ");
    progress_.begin_run(look, [this] { _cancel_rename_worker(); });
    progress_.run_dialog()->setObjectName(QStringLiteral("rename_progress_dialog"));

    // The worker is parented to this object and is also deleted by deleteLater once its thread has
    // finished.
    auto *worker = new RenameWorker(&stores_.renamer_engine, items, this);
    rename_worker = worker;
    // guard turns null once the worker object is deleted, and guard == rename_worker fails once
    // the batch has been cleared, so a late progress or result signal from an old worker is
    // dropped.
    const QPointer<RenameWorker> guard(worker);
    worker->on_progress(this, [this, guard](int current, int total, const QString &message) {
        if (guard && guard == rename_worker)
            on_rename_progress(current, total, message);
    });
    connect(worker, &RenameWorker::finished_signal, this,
            [this, guard](int success, int error, const QStringList &logs) {
                if (guard && guard == rename_worker)
                    on_rename_finished(success, error, logs);
            });
    // This slot only compares the pointer and never dereferences it, so it stays harmless even
    // though deleteLater is queued on the same signal.
    connect(worker, &QThread::finished, this, [this, worker] { on_rename_thread_ended(worker); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Sent before start, so listeners see the running state before the first progress step.
    emit running_changed(true);
    worker->start();
}

void BatchRename::on_rename_progress(int current, int total, const QString &message)
{
    progress_.step(current, total, message);
}

void BatchRename::_cancel_rename_worker()
{
    RenameWorker *worker = rename_worker;
    if (!worker)
        return;
    worker->request_cancel();
    // Bounded by kRenameWaitMs; if the worker has not returned by then, the GUI goes on and the
    // batch stays marked running until its result or thread end arrives.
    worker->wait(kRenameWaitMs);
    // Its result still comes through on_rename_finished.
    progress_.append_log(QStringLiteral("⚠️ Đã yêu cầu dừng tiến trình đổi tên an toàn. Hệ thống đã bảo toàn nguyên "
                                        "vẹn các tệp tin."));
}

void BatchRename::on_rename_finished(int success, int error, const QStringList &logs)
{
    if (RenameWorker *worker = rename_worker) {
        // Unbounded, because the result has already been emitted and the thread only has to return
        // from run.
        worker->wait();   // it has sent its result; only its return is left
        rename_worker = nullptr;
    }
    progress_.end_run();
    progress_.fill_bar();

    progress_.set_log(logs);
    // The activity journal gets an entry only when at least one file was renamed; folder_ is
    // called now, so it records the folder field's text at the end of the batch.
    if (success > 0)
        stores_.activity_logger.log(
            ActivityType::RENAME,
            QStringLiteral("Đã chuẩn hóa thành công %1 tệp PDF tại: %2").arg(success).arg(folder_()), success);
    prompts::information(dialog_parent_, QStringLiteral("Kết quả đổi tên"),
                         QStringLiteral("Đã thực hiện xong!\n- Thành công: %1 file\n- Lỗi/Bỏ qua: %2 file")
                             .arg(success)
                             .arg(error));
    emit running_changed(false);
    emit files_changed();
}

void BatchRename::on_rename_thread_ended(RenameWorker *worker)
{
    // When the result was handled first, rename_worker is already null and this returns; the rest
    // runs only when the thread ended without delivering a result.
    if (worker != rename_worker)
        return;
    // Ended without a result (its error went to the exception hook): the table stays.
    rename_worker = nullptr;
    progress_.end_run();
    emit running_changed(false);
}

void BatchRename::undo_rename()
{
    // Refused while a batch runs, so the undo never reads a history the worker is still writing.
    if (rename_worker)
        return;   // the batch's history is still being written
    if (prompts::question(dialog_parent_, QStringLiteral("Hoàn tác"),
                          QStringLiteral("Bạn có muốn hoàn tác (Undo) đợt đổi tên gần nhất không?")) !=
        QMessageBox::Yes)
        return;
    // Runs synchronously on the GUI thread, with no worker and no progress dialog.
    const RenameOutcome outcome = stores_.renamer_engine.undo_last_rename();
    progress_.set_log(outcome.log);
    prompts::information(dialog_parent_, QStringLiteral("Kết quả Hoàn tác"),
                         QStringLiteral("Hoàn tác xong!\n- Phục hồi: %1 file\n- Lỗi: %2 file")
                             .arg(outcome.success)
                             .arg(outcome.errors));
    emit files_changed();
}
