/*
 * Each reported step is queued under a mutex and drained by the GUI thread in one swap. A signal
 * goes out only when a batch begins. The worker sleeps briefly while more than kMaxWaiting steps
 * sit untaken.
 */
#include "ui/main/progress_worker.h"

#include <QMutexLocker>

std::vector<ProgressWorker::Step> ProgressWorker::take_steps()
{
    std::vector<Step> taken;
    const QMutexLocker lock(&steps_mutex_);
    taken.swap(steps_);
    return taken;
}

size_t ProgressWorker::waiting() const
{
    const QMutexLocker lock(&steps_mutex_);
    return steps_.size();
}

void ProgressWorker::report(int current, int total, const QString &message)
{
    emit progress_signal(current, total, message);
    bool first = false;
    size_t count = 0;
    {
        const QMutexLocker lock(&steps_mutex_);
        // An empty list means no take is pending, so one progress_ready covers every step until
        // take_steps empties it.
        first = steps_.empty();
        steps_.push_back({current, total, message});
        count = steps_.size();
    }
    if (first)
        emit progress_ready();
    if (count <= kMaxWaiting)
        return;
    // Behind: wait until the receiver has caught up, at most pause_ms.
    for (int waited = 0; waited < pause_ms_ && waiting() > kMaxWaiting / 2 && !is_cancelled(); ++waited)
        QThread::msleep(1);
}
