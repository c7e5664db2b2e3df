#pragma once
// The rename tab's preview scan on its worker: one scan at a time, its
// progress, and its list once the thread has ended.

#include "ui/main/scan_worker.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class PreviewScan : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(int current, int total, const QString &message)> progress;
        std::function<void(PreviewItemList items)> finished;
        // Ended without its list (its error went to the exception hook).
        std::function<void()> failed;
        // A scan started or was stopped: what may run has changed.
        std::function<void()> changed;
    };

    PreviewScan(const RenamerEngine &engine, Handlers handlers, QObject *parent);

    bool running() const { return worker_ != nullptr; }
    // A scan of folder with a copy of the engine's rules as they are now.
    void start_scan(const QString &folder, const QStringList &extensions, bool always_suffix, bool recursive);
    // Stops the running scan (bounded wait) and forgets it; false when none ran.
    bool stop_scan();

private:
    void on_thread_ended(ScanWorker *worker);

    const RenamerEngine &engine_;
    const Handlers handlers_;
    ScanWorker *worker_ = nullptr;
};
