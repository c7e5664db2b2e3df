#pragma once
// The common part of the rename tab's workers: the cancel flag, and progress
// that reaches the GUI thread in batches. An engine reports tens of thousands of
// steps a second; one queued event per step would keep the GUI thread busy
// with the queue alone, so steps wait in a list, and one queued call hands the
// receiver all the steps that came since the last.

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <vector>

class ProgressWorker : public QThread {
    Q_OBJECT
public:
    struct Step {
        int current;
        int total;
        QString message;
    };

    void request_cancel() { _is_cancelled = true; }
    bool is_cancelled() const { return _is_cancelled; }

    // Calls handler(current, total, message) in receiver's thread for every
    // step, in order, a batch at a time.
    template <class Handler>
    void on_progress(QObject *receiver, Handler handler)
    {
        connect(this, &ProgressWorker::progress_ready, receiver,
                [worker = QPointer<ProgressWorker>(this), handler] {
                    if (!worker)
                        return;
                    for (const Step &step : worker->take_steps())
                        handler(step.current, step.total, step.message);
                });
    }

    // The steps reported since the last call, oldest first.
    std::vector<Step> take_steps();

signals:
    // Every step, emitted on the worker's thread.
    void progress_signal(int current, int total, const QString &message);
    // Steps wait for take_steps(); emitted when the first of a batch comes.
    void progress_ready();

protected:
    ProgressWorker(int pause_ms, QObject *parent) : QThread(parent), pause_ms_(pause_ms) {}

    // Records a step; pauses (at most pause_ms) only while very many wait
    // untaken, so the list stays short without slowing a run the receiver keeps up with.
    void report(int current, int total, const QString &message);

private:
    size_t waiting() const;

    static constexpr size_t kMaxWaiting = 4096;
    std::atomic<bool> _is_cancelled{false};
    mutable QMutex steps_mutex_;
    std::vector<Step> steps_;
    const int pause_ms_;
};
