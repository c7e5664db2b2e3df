#pragma once
// What the audit centre's runs on a worker share: the worker from its start
// until its thread ended and was forgotten, its progress dialog, its steps, its
// cancel and the signals the dialog follows.

#include <QObject>
#include <QPointer>
#include <QString>

class AuditCentreWorker;
class QWidget;
class WorkerProgressDialog;

class AuditWorkerController : public QObject {
    Q_OBJECT
public:
    // True from the start of the worker until its thread ended and was forgotten.
    bool has_worker() const;
    bool worker_running() const;
    // Nothing the worker still sends is shown; it is asked to stop after its folder.
    void abandon();
    // Forgets a worker whose thread has ended.
    void forget_ended_worker();

signals:
    void status(const QString &text);
    void progress(int percent);
    // The worker started, was cancelled or forgotten.
    void worker_changed();
    void worker_ended();

protected:
    // cancelled_status: the status line after a cancel.
    AuditWorkerController(QWidget *window, QString cancelled_status);

    // The run's progress dialog from now (the one before goes); its cancel button cancels the run.
    void open_progress_dialog(WorkerProgressDialog *dialog);
    // Starts worker as the run's own: its steps go to on_progress_step until it is cancelled or replaced.
    void launch(AuditCentreWorker *worker);
    // True while worker is the run's own (cancelled or not).
    bool is_current(const QPointer<AuditCentreWorker> &worker) const;
    bool cancelled() const { return cancelled_; }
    // A step's percent and message to the window, its count to the progress dialog.
    void show_step(int current, int total, const QString &message);
    // As the progress dialog's cancel button: asks the worker to stop, waits a
    // bounded time for the end of its folder, closes the dialog and says so.
    void cancel_worker();

    virtual void on_progress_step(int current, int total, const QString &message) = 0;
    // The run's own end, at a cancel and when its worker is forgotten.
    virtual void on_stopped() {}

    QWidget *const window_;
    QPointer<WorkerProgressDialog> progress_dialog_;

private:
    const QString cancelled_status_;
    QPointer<AuditCentreWorker> worker_;
    bool cancelled_ = false;
};
