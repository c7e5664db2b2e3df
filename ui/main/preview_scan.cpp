#include "ui/main/preview_scan.h"

#include <QPointer>

namespace {

constexpr int kScanWaitMs = 3000;

}  // namespace

PreviewScan::PreviewScan(const RenamerEngine &engine, Handlers handlers, QObject *parent)
    : QObject(parent), engine_(engine), handlers_(std::move(handlers))
{
}

void PreviewScan::start_scan(const QString &folder, const QStringList &extensions, bool always_suffix, bool recursive)
{
    auto *worker = new ScanWorker(engine_, folder, extensions, always_suffix, recursive, this);
    worker_ = worker;
    const QPointer<ScanWorker> guard(worker);
    worker->on_progress(this, [this, guard](int current, int total, const QString &message) {
        if (guard && guard == worker_)
            handlers_.progress(current, total, message);
    });
    connect(worker, &QThread::finished, this, [this, worker] { on_thread_ended(worker); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    handlers_.changed();
    worker->start();
}

bool PreviewScan::stop_scan()
{
    ScanWorker *worker = worker_;
    if (!worker)
        return false;
    worker_ = nullptr;
    worker->request_cancel();
    // Past the bound it ends by itself: it has its own rules and nothing reads its result.
    worker->wait(kScanWaitMs);
    handlers_.changed();
    return true;
}

void PreviewScan::on_thread_ended(ScanWorker *worker)
{
    if (worker != worker_)
        return;
    worker->wait();   // it has handed over its result; only its return is left
    worker_ = nullptr;
    if (worker->has_result())
        handlers_.finished(worker->take_result());
    else
        handlers_.failed();
}
