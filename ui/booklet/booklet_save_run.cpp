/*
 * Runs the full booklet save on a SplitWorker thread while a window-modal progress dialog follows
 * it. start() creates the dialog and the worker and connects the worker's signals to the handlers
 * here, then starts the thread from the event loop. on_finished, on_cancel and on_thread_ended
 * turn the outcome into the succeeded, failed, cancelled and ended signals. When a build file is
 * given, it replaces the source only after a successful write.
 */
#include "ui/booklet/booklet_save_run.h"

#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/split_worker.h"
#include "ui/booklet/working_file.h"

#include <QProgressDialog>
#include <QTimer>

namespace {

// How long a cancel waits for the engine to reach its next step.
constexpr int kCancelWaitMs = 3000;

QProgressDialog *make_split_progress(QWidget *parent)
{
    auto *dialog = new QProgressDialog(QStringLiteral("Đang tiến hành cắt & ghép Sổ Lý Lịch..."), QStringLiteral("Hủy"),
                                       0, 100, parent);
    dialog->setObjectName(QStringLiteral("progress_dialog"));
    dialog->setWindowTitle(QStringLiteral("⏳ Đang xử lý..."));
    dialog->setWindowModality(Qt::WindowModal);
    // Shows at once, and with auto close and reset off, reaching 100 does not hide or reset it;
    // dismiss() is the only way it goes.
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
    // Deleted later, because on_cancel calls this from inside the dialog's own canceled()
    // emission.
    d->deleteLater();
}

}  // namespace

BookletSaveRun::BookletSaveRun(QWidget *window) : QObject(window), window_(window) {}

BookletSaveRun::~BookletSaveRun()
{
    if (worker_) {
        worker_->request_cancel();
        // Waits without a time limit, so the thread has ended before this object and its signals
        // go away.
        worker_->wait();
    }
}

void BookletSaveRun::start(const QString &input_path, const QString &build_path,
                           const booklet::ProcessingOptions &options, std::unique_ptr<WorkingFile> over_source)
{
    cancelled_ = false;
    progress_ = make_split_progress(window_);
    connect_guarded(progress_.data(), &QProgressDialog::canceled, this, "BookletPreviewDialog::_on_worker_cancel",
                    [this] { on_cancel(); });
    // Only a save over the source stores the build file, along with the path that it will replace.
    if (over_source) {
        over_source_ = std::move(over_source);
        source_ = input_path;
    }
    worker_ = new SplitWorker(input_path, build_path, options, this);
    connect_guarded(worker_.data(), &SplitWorker::progress_signal, this, "BookletPreviewDialog::_on_worker_progress",
                    [this](int current, int total, const QString &message) { on_progress(current, total, message); });
    connect_guarded(worker_.data(), &SplitWorker::finished_signal, this, "BookletPreviewDialog::_on_worker_finished",
                    [this](bool ok, const QString &detail) { on_finished(ok, detail); });
    connect_guarded(worker_.data(), &QThread::finished, this, "BookletPreviewDialog: worker ended",
                    [this] { on_thread_ended(); });
    // Started from the event loop, once the progress dialog is up: a cancel
    // given before then stops the engine at its first step.
    QTimer::singleShot(0, worker_.data(), [w = worker_] {
        if (w)
            w->start();
    });
}

void BookletSaveRun::on_progress(int current, int total, const QString &message)
{
    if (!progress_ || cancelled_)
        return;
    // For example, current 3 of total 12 gives 25. A total of 0 gives 0, which avoids a division
    // by zero.
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(current) / total * 100) : 0;
    progress_->setMaximum(100);
    progress_->setLabelText(message);
    progress_->setValue(percent);
}

void BookletSaveRun::on_finished(bool success, const QString &detail)
{
    dismiss(progress_);
    QString told = detail;
    // The source is replaced only after the engine has written the build file successfully; a
    // failed replacement turns the outcome into a failure with its own message.
    if (success && over_source_) {
        const fsafe::Result replaced = replace_source(over_source_->path(), source_);
        if (!replaced) {
            success = false;
            told = QStringLiteral("Lỗi đè file gốc: %1").arg(replaced.error);
        }
    }
    over_source_.reset();
    source_.clear();
    if (success)
        emit succeeded();
    else if (!cancelled_)
        emit failed(told);
}

// The cancelled signal is emitted whether or not the engine stopped within kCancelWaitMs; the
// thread's end still arrives later through on_thread_ended.
void BookletSaveRun::on_cancel()
{
    dismiss(progress_);
    cancelled_ = true;
    if (worker_ && worker_->isRunning()) {
        worker_->request_cancel();
        worker_->wait(kCancelWaitMs);
    } else if (worker_) {
        worker_->request_cancel();   // not started yet: it stops at its first step
    }
    emit cancelled();
}

void BookletSaveRun::on_thread_ended()
{
    // Clearing the pointer makes running() false. The build file is dropped here too, so it is
    // released even when the thread ended without a finished_signal.
    if (worker_)
        worker_->deleteLater();
    worker_.clear();
    over_source_.reset();
    emit ended();
}
