#include "ui/main/progress_worker.h"

void ProgressWorker::report(int current, int total, const QString &message)
{
    ++pending_;
    emit progress_signal(current, total, message);
    if (pending_ <= kMaxPending)
        return;
    // Behind: wait until the receiver has caught up halfway, at most pause_ms.
    for (int waited = 0; waited < pause_ms_ && pending_ > kMaxPending / 2 && !is_cancelled(); ++waited)
        QThread::msleep(1);
}
