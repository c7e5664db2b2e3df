/*
 * Runs the job on the worker thread and reports its outcome as one finished_signal: success, a
 * cancel with empty text, or the failure's text.
 */
#include "ui/images/convert_worker.h"

#include <utility>

ConvertWorker::ConvertWorker(Job job, QObject *parent) : RunWorker(parent), job_(std::move(job))
{
    // A direct connection sets done_ on the emitting thread at each step.
    connect(this, &RunWorker::progress_signal, this, [this](int current, int, const QString &) { done_ = current; },
            Qt::DirectConnection);
}

void ConvertWorker::run()
{
    try {
        job_(control());
        emit finished_signal(true, {});
    } catch (const RunCancelled &) {
        emit finished_signal(false, {});
    } catch (const std::exception &e) {
        emit finished_signal(false, EngineError::text_of(e));
    } catch (...) {
        emit finished_signal(false, QStringLiteral("lỗi không xác định"));
    }
}
