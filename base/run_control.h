#pragma once
// How a long run and whoever started it talk to each other: the run reports
// its steps and asks whether to stop; the caller asks it to stop, from any
// thread. From the run's point of no return on (RunPhase::Committing) a stop
// request is no longer taken: the run goes to its end.
//
// StepQueue is the one throttle between a run's thread and the window: steps
// wait in a list that the window takes whole, and the run pauses only while
// the window is far behind.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct RunStep {
    int current = 0;
    int total = 0;
    QString message;
};

enum class RunPhase {
    Working,      // a stop now leaves nothing half done
    Committing,   // the result is being written: no stop any more
};

// Ends a run at one of its steps (RunControl::stop_if_cancelled).
struct RunCancelled : std::exception {
    const char *what() const noexcept override { return "cancelled"; }
};

class RunControl {
public:
    using StepSink = std::function<void(const RunStep &step)>;
    // The progress callback and cancel query that engine callers pass; either may be empty.
    using ProgressCallback = std::function<void(int current, int total, const QString &message)>;
    using CancelQuery = std::function<bool()>;

    RunControl() = default;
    explicit RunControl(StepSink on_step, CancelQuery cancel_query = {});
    // A run reported to progress and stopped when cancel_query says so.
    static RunControl from_callbacks(const ProgressCallback &progress, CancelQuery cancel_query = {});

    RunControl(const RunControl &) = delete;
    RunControl &operator=(const RunControl &) = delete;

    // ---- the caller's side (any thread) ----
    void request_cancel() { cancel_requested_ = true; }
    bool cancel_requested() const;

    // ---- the run's side ----
    void step(int current, int total, const QString &message) const;
    // Whether anyone takes the steps (a run may skip making their texts).
    bool reports_steps() const { return static_cast<bool>(on_step_); }
    // A stop was asked for and the run has not reached its point of no return.
    bool cancelled() const;
    // Throws RunCancelled when cancelled(): for runs whose steps are safe places to unwind.
    void stop_if_cancelled() const;
    // Moves the run on to phase (never back).
    void enter(RunPhase phase) const;
    RunPhase phase() const { return phase_; }

private:
    StepSink on_step_;
    CancelQuery cancel_query_;
    std::atomic<bool> cancel_requested_{false};
    mutable std::atomic<RunPhase> phase_{RunPhase::Working};
};

// Steps handed from a run's thread to the window's, in order, a batch at a time.
template <class Step>
class StepQueue {
public:
    static constexpr std::size_t kMaxWaiting = 4096;

    // Adds a step; true when it is the first of a new batch (the receiver must be told).
    bool push(Step step)
    {
        const std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
        return steps_.size() == 1;
    }

    // Every step since the last take, oldest first.
    std::vector<Step> take()
    {
        std::vector<Step> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(steps_);
        return taken;
    }

    std::size_t waiting() const
    {
        const std::lock_guard lock(mutex_);
        return steps_.size();
    }

    // The receiver is behind: so many steps wait that the run should let it catch up.
    bool behind() const { return waiting() > kMaxWaiting; }

    // While behind, waits (at most max_wait, and not once stop() says so) until
    // the receiver has taken enough that half the limit is left.
    template <class Stop>
    void pace(std::chrono::milliseconds max_wait, Stop &&stop) const
    {
        if (!behind())
            return;
        const auto step = std::chrono::milliseconds(1);
        for (auto waited = std::chrono::milliseconds(0);
             waited < max_wait && waiting() > kMaxWaiting / 2 && !stop(); waited += step)
            std::this_thread::sleep_for(step);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Step> steps_;
};
