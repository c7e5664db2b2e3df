#pragma once
// The common part of the rename tab's workers: the cancel flag and progress
// signals that never flood the GUI thread's queue.

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

class ProgressWorker : public QThread {
    Q_OBJECT
public:
    void request_cancel() { _is_cancelled = true; }
    bool is_cancelled() const { return _is_cancelled; }

    // Connects progress_signal to handler in receiver's thread. A signal counts
    // as pending until its handler has returned.
    template <class Handler>
    void on_progress(QObject *receiver, Handler handler)
    {
        connect(this, &ProgressWorker::progress_signal, receiver,
                [worker = QPointer<ProgressWorker>(this), handler](int current, int total, const QString &message) {
                    const HandledMark mark(worker);
                    handler(current, total, message);
                });
    }

signals:
    void progress_signal(int current, int total, const QString &message);

protected:
    ProgressWorker(int pause_ms, QObject *parent) : QThread(parent), pause_ms_(pause_ms) {}

    // Emits progress_signal; pauses (at most pause_ms) only while many signals
    // wait unhandled, so the queue stays short without slowing a run the
    // receiver keeps up with.
    void report(int current, int total, const QString &message);

private:
    struct HandledMark {
        QPointer<ProgressWorker> worker;
        ~HandledMark()
        {
            if (worker)
                --worker->pending_;
        }
    };

    static constexpr int kMaxPending = 64;
    std::atomic<bool> _is_cancelled{false};
    std::atomic<int> pending_{0};
    const int pause_ms_;
};
