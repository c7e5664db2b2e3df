// The booklet dialog's saves: the whole result on a worker thread (a new file
// or over the source), and the hand-off to the page picker.
#include "ui/booklet/booklet_preview_dialog.h"

#include "pdf/output_paths.h"
#include "ui/booklet/booklet_header.h"
#include "ui/booklet/booklet_options_pane.h"
#include "ui/booklet/booklet_previews.h"
#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/booklet/split_worker.h"
#include "ui/booklet/working_file.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kRunText = QStringLiteral("🚀 LƯU TOÀN BỘ");
// How long a cancel waits for the engine to reach its next step.
constexpr int kCancelWaitMs = 3000;

QProgressDialog *make_split_progress(QWidget *parent)
{
    auto *dialog = new QProgressDialog(QStringLiteral("Đang tiến hành cắt & ghép Sổ Lý Lịch..."), QStringLiteral("Hủy"),
                                       0, 100, parent);
    dialog->setObjectName(QStringLiteral("progress_dialog"));
    dialog->setWindowTitle(QStringLiteral("⏳ Đang xử lý..."));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setMinimumWidth(450);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
    dialog->show();
    return dialog;
}

// Hides and deletes the dialog without the canceled() that close() would emit.
void dismiss(QPointer<QProgressDialog> &dialog)
{
    if (!dialog)
        return;
    QProgressDialog *d = dialog;
    dialog.clear();
    d->blockSignals(true);
    d->hide();
    d->deleteLater();
}

}  // namespace

void BookletPreviewDialog::execute_split()
{
    if (worker)
        return;
    QString build_path;
    std::unique_ptr<WorkingFile> build;
    if (chk_overwrite->isChecked()) {
        WorkingFileMade made = WorkingFile::beside(input_pdf_path);
        if (!made) {
            show_toast(this, QStringLiteral("❌ Lỗi cắt ghép Sổ Lý Lịch: Lỗi đè file gốc: %1").arg(made.error), {}, 3000);
            return;
        }
        build = std::move(made.file);
        build_path = build->path();
    } else {
        build_path = ask_save_path(this, QStringLiteral("Lưu file PDF cắt & ghép toàn bộ"), txt_output,
                                   default_output_path);
        if (build_path.isEmpty())
            return;
    }

    // The source is never held open while the worker reads it or a save replaces it.
    previews_->close();
    run_cancelled_ = false;
    progress_dialog = make_split_progress(this);
    connect_guarded(progress_dialog.data(), &QProgressDialog::canceled, this, "BookletPreviewDialog::_on_worker_cancel",
                    [this] { _on_worker_cancel(); });
    _set_running(true);
    if (build) {
        overwrite_build_ = std::move(build);
        overwrite_target_ = input_pdf_path;
    }
    _start_worker(build_path);
}

void BookletPreviewDialog::_start_worker(const QString &build_path)
{
    worker = new SplitWorker(input_pdf_path, build_path, build_processing_options(), this);
    connect_guarded(worker.data(), &SplitWorker::progress_signal, this, "BookletPreviewDialog::_on_worker_progress",
                    [this](int current, int total, const QString &message) { _on_worker_progress(current, total, message); });
    connect_guarded(worker.data(), &SplitWorker::finished_signal, this, "BookletPreviewDialog::_on_worker_finished",
                    [this](bool ok, const QString &detail) { _on_worker_finished(ok, detail); });
    connect_guarded(worker.data(), &QThread::finished, this, "BookletPreviewDialog: worker ended",
                    [this] { _on_worker_thread_ended(); });
    // Started from the event loop, once the progress dialog is up: a cancel
    // given before then stops the engine at its first step.
    QTimer::singleShot(0, worker.data(), [w = worker] {
        if (w)
            w->start();
    });
}

void BookletPreviewDialog::_on_worker_progress(int current, int total, const QString &message)
{
    if (!progress_dialog || run_cancelled_)
        return;
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(current) / total * 100) : 0;
    progress_dialog->setMaximum(100);
    progress_dialog->setLabelText(message);
    progress_dialog->setValue(percent);
}

void BookletPreviewDialog::_on_worker_finished(bool success, const QString &result_msg)
{
    dismiss(progress_dialog);
    const QString reported = txt_output->text();
    QString detail = result_msg;
    if (success && overwrite_build_) {
        const fsafe::Result replaced = replace_source(overwrite_build_->path(), overwrite_target_);
        if (!replaced) {
            success = false;
            detail = QStringLiteral("Lỗi đè file gốc: %1").arg(replaced.error);
        }
    }
    overwrite_build_.reset();
    overwrite_target_.clear();

    if (success) {
        if (options_->opens_saved_result() && QFileInfo::exists(reported))
            prompts::open_path(reported);
        // The dialog closes: the window beneath it tells the success.
        QWidget *toast_window = parentWidget() ? parentWidget()->window() : this;
        accept();
        show_toast(toast_window, QStringLiteral("🎉 Đã cắt & ghép Sổ Lý Lịch thành công!"), reported, 2500);
        return;
    }
    if (run_cancelled_)
        return;   // the cancel has already given the dialog back
    _report_failure(detail);
}

void BookletPreviewDialog::_on_worker_cancel()
{
    dismiss(progress_dialog);
    run_cancelled_ = true;
    if (worker && worker->isRunning()) {
        worker->request_cancel();
        worker->wait(kCancelWaitMs);
    } else if (worker) {
        worker->request_cancel();   // not started yet: it stops at its first step
    }
    _load_input();
    update_previews();
}

void BookletPreviewDialog::_on_worker_thread_ended()
{
    if (worker)
        worker->deleteLater();
    worker.clear();
    overwrite_build_.reset();
    _set_running(false);
}

void BookletPreviewDialog::_set_running(bool running)
{
    btn_execute->setText(running ? QStringLiteral("⏳ Đang xử lý...") : kRunText);
    header_->set_choosing_enabled(!running);
    btn_close->setEnabled(!running);
    _enable_saves(!running);
}

void BookletPreviewDialog::_enable_saves(bool idle)
{
    const bool can_save = idle && load_error_.isEmpty();
    btn_execute->setEnabled(can_save);
    btn_execute_selected->setEnabled(can_save);
}

void BookletPreviewDialog::_report_failure(const QString &detail)
{
    // The dialog stays open: the failure is told where the user is looking.
    show_toast(this, QStringLiteral("❌ Lỗi cắt ghép Sổ Lý Lịch: %1").arg(detail), {}, 3000);
    _load_input();
    update_previews();
}

void BookletPreviewDialog::execute_split_selected()
{
    const QString output = txt_output->text().trimmed();
    if (output.isEmpty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn đường dẫn file kết quả."));
        return;
    }
    const QString proposed = ensure_unique_output_path(output);
    const WorkingFileMade hand_off = WorkingFile::in_folder(working_folder(), QStringLiteral("_selection_temp_"));
    if (!hand_off) {
        prompts::warning(this, QStringLiteral("Lỗi"), QStringLiteral("Không thể xử lý file:\n%1").arg(hand_off.error));
        return;
    }
    // A refusal of the engine is told by the picker, which then does not open.
    PageSelectionDialog picker(hand_off.file->path(), proposed,
                               {input_pdf_path, build_processing_options(), keeps_first_intact()}, this);
    picker.exec();
}
