#pragma once
// The one base of the background workers: a QThread that runs one engine call
// under its RunControl, takes a cancel at request_cancel(), and hands the
// engine's steps to the window through the one throttle (StepQueue): an engine
// reports tens of thousands of steps a second, so steps wait in a list and one
// queued call gives the receiver every step since the last. The run pauses
// only while the receiver is far behind.

#include "base/run_control.h"

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <vector>

class RunWorker : public QThread {
    Q_OBJECT
public:
    // Asks the run to stop; taken at its next cancel point, never past its point of no return.
    void request_cancel() { control_.request_cancel(); }
    bool is_cancelled() const { return control_.cancel_requested(); }

    // Calls handler(current, total, message) in receiver's thread for every
    // step, in order, a batch at a time. (Without it, steps only go out as progress_signal.)
    template <class Handler>
    void on_progress(QObject *receiver, Handler handler)
    {
        batched_ = true;
        connect(this, &RunWorker::progress_ready, receiver, [worker = QPointer<RunWorker>(this), handler] {
            if (!worker)
                return;
            for (const RunStep &step : worker->take_steps())
                handler(step.current, step.total, step.message);
        });
    }

    // The steps reported since the last call, oldest first.
    std::vector<RunStep> take_steps() { return steps_.take(); }

signals:
    // Every step, emitted on the worker's thread.
    void progress_signal(int current, int total, const QString &message);
    // Steps wait for take_steps(); emitted when the first of a batch comes.
    void progress_ready();

protected:
    // max_pause: the longest a step waits for a receiver that is behind;
    // step_pause: a rest after every step, so the window repaints between slow steps.
    explicit RunWorker(QObject *parent, std::chrono::milliseconds max_pause = std::chrono::milliseconds(3),
                       std::chrono::milliseconds step_pause = std::chrono::milliseconds(0));

    // What the engine call takes: its steps go to report().
    const RunControl &control() const { return control_; }
    // Records a step (the engine's steps come here).
    void report(int current, int total, const QString &message);

private:
    RunControl control_;
    StepQueue<RunStep> steps_;
    std::atomic<bool> batched_{false};   // someone takes the steps in batches
    const std::chrono::milliseconds max_pause_;
    const std::chrono::milliseconds step_pause_;
};
