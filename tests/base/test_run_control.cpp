// The run control between a long run and its caller: steps, cancel, the point
// of no return, the callbacks it adapts; and the step queue that throttles
// steps on their way to the window.

#include "base/run_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(RunControl, StepsCancelAndThePointOfNoReturn)
{
    std::vector<int> seen;
    RunControl run([&](const RunStep &step) { seen.push_back(step.current * 100 + step.total); });
    EXPECT_TRUE(run.reports_steps());
    run.step(1, 3, "a");
    run.step(2, 3, "b");
    EXPECT_EQ(seen, (std::vector<int>{103, 203}));

    EXPECT_FALSE(run.cancelled());
    EXPECT_NO_THROW(run.stop_if_cancelled());
    run.request_cancel();
    EXPECT_TRUE(run.cancel_requested());
    EXPECT_TRUE(run.cancelled());
    EXPECT_THROW(run.stop_if_cancelled(), RunCancelled);

    // Past the point of no return the request stands but is no longer taken, and the phase never goes back.
    run.enter(RunPhase::Committing);
    EXPECT_EQ(run.phase(), RunPhase::Committing);
    EXPECT_TRUE(run.cancel_requested());
    EXPECT_FALSE(run.cancelled());
    EXPECT_NO_THROW(run.stop_if_cancelled());
    run.enter(RunPhase::Working);
    EXPECT_EQ(run.phase(), RunPhase::Committing);

    const RunControl silent;
    EXPECT_FALSE(silent.reports_steps());
    EXPECT_NO_THROW(silent.step(1, 1, "nobody listens"));
    EXPECT_FALSE(silent.cancelled());
}

TEST(RunControl, AdaptsAProgressCallbackAndACancelQuery)
{
    std::vector<QString> messages;
    bool stop = false;
    const RunControl run = RunControl::from_callbacks(
        [&](int current, int total, const QString &message) {
            messages.push_back(QString("%1/%2 %3").arg(current).arg(total).arg(message));
        },
        [&] { return stop; });
    run.step(4, 9, "x");
    EXPECT_EQ(messages, (std::vector<QString>{"4/9 x"}));
    EXPECT_FALSE(run.cancelled());
    stop = true;
    EXPECT_TRUE(run.cancelled());
    EXPECT_THROW(run.stop_if_cancelled(), RunCancelled);

    const RunControl none = RunControl::from_callbacks({});
    EXPECT_FALSE(none.reports_steps());
    EXPECT_FALSE(none.cancelled());
}

// A cancel asked for on another thread reaches a run polling on its own.
TEST(RunControl, ACancelFromAnotherThreadIsSeen)
{
    RunControl run;
    std::thread caller([&] { run.request_cancel(); });
    caller.join();
    EXPECT_TRUE(run.cancelled());
}

TEST(StepQueue, HandsStepsOverInOrderABatchAtATime)
{
    StepQueue<int> queue;
    EXPECT_TRUE(queue.push(1));    // the first of a batch: the receiver is told
    EXPECT_FALSE(queue.push(2));   // it is told once per batch
    EXPECT_FALSE(queue.push(3));
    EXPECT_EQ(queue.waiting(), 3u);
    EXPECT_EQ(queue.take(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_TRUE(queue.take().empty());
    EXPECT_TRUE(queue.push(4));    // a new batch after a take
    EXPECT_EQ(queue.take(), (std::vector<int>{4}));
}

// The run does not wait while the receiver keeps up; when it is behind, the run
// waits until the receiver has taken the steps, or a stop is asked for.
TEST(StepQueue, TheRunWaitsOnlyWhileTheReceiverIsBehind)
{
    StepQueue<int> queue;
    const auto long_wait = std::chrono::hours(1);
    int asked = 0;
    for (std::size_t i = 0; i < StepQueue<int>::kMaxWaiting; ++i)
        queue.push(static_cast<int>(i));
    EXPECT_FALSE(queue.behind());
    queue.pace(long_wait, [&] { return ++asked, true; });
    EXPECT_EQ(asked, 0);   // not behind: returns at once, without asking

    queue.push(-1);
    EXPECT_TRUE(queue.behind());
    queue.pace(long_wait, [&] { return ++asked, true; });
    EXPECT_EQ(asked, 1);   // behind, but a stop ends the wait at once
    EXPECT_EQ(queue.waiting(), StepQueue<int>::kMaxWaiting + 1);

    std::thread receiver([&] {
        while (queue.waiting() > 0)
            queue.take();
    });
    queue.pace(long_wait, [] { return false; });   // returns once the receiver has caught up
    receiver.join();
    EXPECT_FALSE(queue.behind());
}

}  // namespace
