/*
 * Turns each step reported through RunControl into a progress_signal and, once on_progress is set,
 * a queued batch that the receiver drains.
 */
#include "ui/services/run_worker.h"

#include <thread>

RunWorker::RunWorker(QObject *parent, std::chrono::milliseconds max_pause, std::chrono::milliseconds step_pause)
    : QThread(parent),
      control_([this](const RunStep &step) { report(step.current, step.total, step.message); }),
      max_pause_(max_pause),
      step_pause_(step_pause)
{
}

void RunWorker::report(int current, int total, const QString &message)
{
    emit progress_signal(current, total, message);
    if (batched_) {
        if (steps_.push({current, total, message}))
            emit progress_ready();
        // Waits at most max_pause_ while the receiver lags, and stops early once a cancel is
        // requested.
        steps_.pace(max_pause_, [this] { return control_.cancel_requested(); });
    }
    if (step_pause_.count() > 0)
        std::this_thread::sleep_for(step_pause_);
}
