#pragma once
// What the rename tab shows of a worker's run: the progress bar, the run's
// progress dialog and the log pane. The scan and the batch rename share it.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QTextEdit;
class QTimer;
class QWidget;

class WorkProgress : public QObject {
    Q_OBJECT
public:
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

    WorkProgress(QProgressBar *bar, QTextEdit *log_pane, QWidget *dialog_parent);

    // Opens the run's progress dialog (closing one left from before); its cancel calls on_cancel.
    void begin(const Look &look, std::function<void()> on_cancel);
    // One step of the run: current of total within the present folder.
    void step(int current, int total, const QString &message);
    // Hides and deletes the dialog without cancelling; the log pane catches up.
    void end();
    QProgressDialog *dialog() const { return dialog_; }

    void set_bar(int value);
    void fill_bar();

    void append_log(const QString &line);
    void set_log(const QStringList &lines);
    void flush_log();

private:
    void queue_log(const QString &line);

    QProgressBar *bar_;
    QTextEdit *log_pane_;
    QWidget *dialog_parent_;
    Look look_;
    QPointer<QProgressDialog> dialog_;
    QStringList pending_log_;
    QTimer *log_flush_timer_;
    QElapsedTimer bar_clock_;
    int depth_ = 0;
};

// A worker's progress dialog (cancel button "Hủy Bỏ", window-modal, value 0).
QProgressDialog *make_progress_dialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                                      int minimum_duration_ms);
// Hides and deletes the dialog without emitting canceled() (close() would), and forgets it.
void dismiss_progress_dialog(QPointer<QProgressDialog> &dialog);
