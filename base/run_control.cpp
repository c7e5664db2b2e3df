/*
 * Connects a run to its caller. Steps go to the sink, if one is set. A stop can come from
 * request_cancel or from the cancel query, but it only counts while the phase is still Working.
 */
#include "base/run_control.h"

RunControl::RunControl(StepSink on_step, CancelQuery cancel_query)
    : on_step_(std::move(on_step)), cancel_query_(std::move(cancel_query))
{
}

RunControl RunControl::from_callbacks(const ProgressCallback &progress, CancelQuery cancel_query)
{
    StepSink sink;
    if (progress)
        sink = [progress](const RunStep &s) { progress(s.current, s.total, s.message); };
    return RunControl(std::move(sink), std::move(cancel_query));
}

bool RunControl::cancel_requested() const { return cancel_requested_ || (cancel_query_ && cancel_query_()); }

void RunControl::step(int current, int total, const QString &message) const
{
    if (on_step_)
        on_step_({current, total, message});
}

bool RunControl::cancelled() const { return phase_ == RunPhase::Working && cancel_requested(); }

void RunControl::stop_if_cancelled() const
{
    if (cancelled())
        throw RunCancelled();
}

void RunControl::enter(RunPhase phase) const
{
    RunPhase now = phase_;
    // The phase only ever moves forward. If another thread already moved it to or past phase, now
    // is reloaded and the loop ends without a store.
    while (now < phase && !phase_.compare_exchange_weak(now, phase)) {
    }
}
