#pragma once
// What the rename tab shows of a worker's run: the progress bar, the run's
// progress dialog and the log pane. The scan and the batch rename share it.
// Steps may come by the tens of thousands a second; the bar and the dialog show
// the latest of them at most kFramesPerSecond times a second (and at once at a
// folder's last step, where the dialog closes), and log lines go in a few at a time.

#include "ui/services/frame_pacer.h"
#include "widgets/worker_progress_dialog.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QPlainTextEdit;
class QTimer;
class QWidget;

class WorkProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kFramesPerSecond = 25;

    // How one run shows its steps.
    struct Look {
        QString dialog_title;
        QString dialog_label;   // until the first step
        int dialog_maximum = 100;
        int minimum_duration_ms = 0;
        // The dialog's label for a step (maximum is at least 1).
        std::function<QString(int current, int maximum, const QString &message)> step_label;
        // Every log_every-th step and the last step of a folder go to the log pane.
        int log_every = 1;
        QString log_prefix;
    };

    WorkProgress(QProgressBar *bar, QPlainTextEdit *log_pane, QWidget *dialog_parent,
                 int frame_ms = 1000 / kFramesPerSecond);

    // Opens the run's progress dialog (closing one left from before); its cancel calls on_cancel.
    void begin_run(const Look &look, std::function<void()> on_cancel);
    // One step of the run: current of total within the present folder. Cheap: it
    // records the step, and the display follows at its frame rate.
    void step(int current, int total, const QString &message);
    // Hides and deletes the dialog without cancelling; the log pane catches up.
    void end_run();
    WorkerProgressDialog *run_dialog() const { return dialog_; }

    void set_bar(int value);
    void fill_bar();

    void append_log(const QString &line);
    void set_log(const QStringList &lines);
    void flush_log();

private:
    struct Step {
        int current = 0;
        int total = 0;
        QString message;
    };
    void show_latest();
    void queue_log(const QString &line);

    QProgressBar *bar_;
    QPlainTextEdit *log_pane_;
    QWidget *dialog_parent_;
    Look look_;
    QPointer<WorkerProgressDialog> dialog_;
    Step latest_;
    FramePacer *pacer_;
    QStringList pending_log_;
    QTimer *log_flush_timer_;
};

// Hides and deletes the dialog without emitting canceled() (close() would), and forgets it.
template <class Dialog>
void dismiss_progress_dialog(QPointer<Dialog> &dialog)
{
    if (!dialog)
        return;
    QObject::disconnect(dialog, &QProgressDialog::canceled, nullptr, nullptr);
    dialog->setObjectName(QString());
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}
