/*
 * Holds one audit worker thread at a time, together with its optional progress dialog. launch()
 * wires the worker's progress, end and deletion and starts it. The cancelled_ flag and a guard
 * pointer keep late progress from a cancelled or replaced worker off the screen. Because the
 * worker is deleted after it finishes, worker_ becomes null on its own.
 */
#include "ui/main/audit_worker_controller.h"

#include "ui/main/audit_views.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"

#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// How long a cancel waits for the worker to reach the end of its folder.
constexpr int kCancelWaitMs = 2000;

}  // namespace

AuditWorkerController::AuditWorkerController(QWidget *window, QString cancelled_status)
    : QObject(window), window_(window), cancelled_status_(std::move(cancelled_status))
{
}

bool AuditWorkerController::has_worker() const { return !worker_.isNull(); }

// A worker that has been deleted already reads as null here, not as running.
bool AuditWorkerController::worker_running() const { return worker_ && !worker_->isFinished(); }

bool AuditWorkerController::is_current(const QPointer<AuditCentreWorker> &worker) const
{
    // A callback from an earlier worker fails this check once worker_ has been replaced.
    return worker && worker == worker_;
}

void AuditWorkerController::open_progress_dialog(WorkerProgressDialog *dialog)
{
    // Any earlier dialog is dismissed first, so at most one dialog is tracked.
    dismiss_progress_dialog(progress_dialog_);
    progress_dialog_ = dialog;
    connect(dialog, &QProgressDialog::canceled, this, &AuditWorkerController::cancel_worker);
}

void AuditWorkerController::launch(AuditCentreWorker *worker)
{
    worker_ = worker;
    cancelled_ = false;
    const QPointer<AuditCentreWorker> guard(worker);
    // The callback ignores progress when the worker has been replaced or cancelled.
    worker->on_progress(this, [this, guard](int c, int t, const QString &m) {
        if (is_current(guard) && !cancelled_)
            on_progress_step(c, t, m);
    });
    connect(worker, &QThread::finished, this, &AuditWorkerController::worker_ended);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Listeners are told before start() runs, so they see has_worker() true first.
    emit worker_changed();
    worker->start();
}

void AuditWorkerController::show_step(int current, int total, const QString &message)
{
    emit progress(progress_percent(current, total));
    emit status(message);
    if (progress_dialog_ && progress_dialog_->isVisible()) {
        // The maximum is kept at least 1, matching progress_percent.
        progress_dialog_->setMaximum(std::max(1, total));
        progress_dialog_->setValue(current);
    }
}

void AuditWorkerController::cancel_worker()
{
    on_stopped();
    if (!worker_)
        return;
    cancelled_ = true;
    worker_->request_cancel();
    // This blocks the calling thread for up to 2000 ms and may return before the worker ends.
    worker_->wait(kCancelWaitMs);
    dismiss_progress_dialog(progress_dialog_);
    emit status(cancelled_status_);
    emit worker_changed();
}

void AuditWorkerController::abandon()
{
    // Unlike cancel_worker, this neither waits nor touches the dialog or the status.
    if (!worker_)
        return;
    cancelled_ = true;
    worker_->request_cancel();
}

void AuditWorkerController::forget_ended_worker()
{
    if (!worker_ || !worker_->isFinished())
        return;
    worker_ = nullptr;
    on_stopped();
    dismiss_progress_dialog(progress_dialog_);
}
