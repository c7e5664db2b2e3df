// The batch rename of the rename tab on its worker, its result, and the undo of the last batch.

#include "ui/services/prompts.h"
#include "ui/main/main_window.h"
#include "ui/main/naming_exclusions.h"
#include "ui/main/rename_worker.h"
#include "ui/main/scan_worker.h"
#include "ui/main/tab_helpers.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace {

constexpr int kRenameWaitMs = 3000;
constexpr int kRenameLogEvery = 5;

}  // namespace

void MainWindow::execute_rename()
{
    if (rename_worker || scan_worker)
        return;
    if (current_preview_items.empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Không có file nào trong danh sách preview!"));
        return;
    }
    std::vector<PreviewItem> ready;
    for (const PreviewItem &item : current_preview_items)
        if (item.status == PreviewStatus::READY)
            ready.push_back(item);
    if (ready.empty()) {
        prompts::information(this, QStringLiteral("Thông báo"),
                             QStringLiteral("Tất cả các file đều đã khớp tên hoặc chưa có quy tắc!"));
        return;
    }

    BatchRenameConfirmDialog dialog(ready, this, renamer_engine->rules());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto [to_rename, excluded] = dialog.get_filtered_items();
    if (to_rename.empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"),
                         QStringLiteral("Tất cả %1 file sẵn sàng đều thuộc danh sách loại trừ (hoặc đã chuẩn hóa đúng "
                                        "tên không dấu)!\nKhông có file nào cần đổi tên.")
                             .arg(ready.size()));
        return;
    }
    if (!excluded.empty()) {
        append_log(QStringLiteral("🚫 Danh sách %1 file bị loại trừ (giữ nguyên tên gốc):").arg(excluded.size()));
        for (const PreviewItem &item : excluded)
            append_log(QStringLiteral("   • [%1] %2 -> BỎ QUA").arg(item.code, item.original_name));
    }
    progress_bar->setValue(0);
    btn_execute->setEnabled(false);
    start_rename_worker(to_rename);
}

void MainWindow::start_rename_worker(const std::vector<PreviewItem> &items)
{
    dismiss_progress_dialog(rename_progress_dialog);
    rename_progress_dialog =
        make_progress_dialog(this, QStringLiteral("🚀 ĐỔI TÊN HÀNG LOẠT"),
                             QStringLiteral("🚀 Đang thực hiện đổi tên hàng loạt tệp tin..."),
                             static_cast<int>(items.size()), 0);
    connect(rename_progress_dialog, &QProgressDialog::canceled, this, &MainWindow::_cancel_rename_worker);
    rename_progress_dialog->show();

    auto *worker = new RenameWorker(renamer_engine.get(), items, this);
    rename_worker = worker;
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
    connect(worker, &QThread::finished, this, [this, worker] { on_rename_thread_ended(worker); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    update_worker_actions();
    worker->start();
}

void MainWindow::on_rename_progress(int current, int total, const QString &message)
{
    const QString log_line =
        current % kRenameLogEvery == 0 || current == total ? QStringLiteral("⏳ ") + message : QString();
    show_worker_progress(rename_progress_dialog, current, total, QStringLiteral("🚀 ") + message, log_line);
}

void MainWindow::_cancel_rename_worker()
{
    RenameWorker *worker = rename_worker;
    if (!worker)
        return;
    worker->request_cancel();
    worker->wait(kRenameWaitMs);
    // Its result still comes through on_rename_finished.
    append_log(QStringLiteral("⚠️ Đã yêu cầu dừng tiến trình đổi tên an toàn. Hệ thống đã bảo toàn nguyên vẹn các "
                              "tệp tin."));
}

void MainWindow::on_rename_finished(int success, int error, const QStringList &logs)
{
    if (RenameWorker *worker = rename_worker) {
        worker->wait();   // it has sent its result; only its return is left
        rename_worker = nullptr;
    }
    dismiss_progress_dialog(rename_progress_dialog);
    progress_bar->setValue(progress_bar->maximum());

    set_log(logs);
    if (success > 0)
        activity_logger->log(QStringLiteral("RENAME"),
                             QStringLiteral("Đã chuẩn hóa thành công %1 tệp PDF tại: %2")
                                 .arg(success)
                                 .arg(txt_folder->text().trimmed()),
                             success);
    prompts::information(this, QStringLiteral("Kết quả đổi tên"),
                         QStringLiteral("Đã thực hiện xong!\n- Thành công: %1 file\n- Lỗi/Bỏ qua: %2 file")
                             .arg(success)
                             .arg(error));
    update_worker_actions();
    update_preview();
}

void MainWindow::on_rename_thread_ended(RenameWorker *worker)
{
    if (worker != rename_worker)
        return;
    // Ended without a result (its error went to the exception hook): the table stays.
    rename_worker = nullptr;
    dismiss_progress_dialog(rename_progress_dialog);
    flush_log();
    update_worker_actions();
}

void MainWindow::undo_rename()
{
    if (rename_worker)
        return;   // the batch's history is still being written
    if (prompts::question(this, QStringLiteral("Hoàn tác"),
                          QStringLiteral("Bạn có muốn hoàn tác (Undo) đợt đổi tên gần nhất không?")) !=
        QMessageBox::Yes)
        return;
    const RenameOutcome outcome = renamer_engine->undo_last_rename();
    set_log(outcome.log);
    prompts::information(this, QStringLiteral("Kết quả Hoàn tác"),
                         QStringLiteral("Hoàn tác xong!\n- Phục hồi: %1 file\n- Lỗi: %2 file")
                             .arg(outcome.success)
                             .arg(outcome.errors));
    update_preview();
}

void MainWindow::update_worker_actions()
{
    const bool renaming = rename_worker != nullptr;
    const bool busy = renaming || scan_worker != nullptr;
    btn_execute->setEnabled(!busy);
    btn_undo->setEnabled(!busy);
    grp_source->setEnabled(!renaming);
    for (QWidget *rule_action : {static_cast<QWidget *>(grp_rule_form), static_cast<QWidget *>(btn_import_rules),
                                 static_cast<QWidget *>(btn_reset_rules)})
        if (rule_action)
            rule_action->setEnabled(!renaming);
}

void MainWindow::stop_workers()
{
    for (ProgressWorker *worker : findChildren<ProgressWorker *>()) {
        worker->request_cancel();
        worker->wait();
    }
    scan_worker = nullptr;
    rename_worker = nullptr;
}
