// The program's thread pool: every index once, calls from inside a job, the
// first error, and streams handed over in order with a bounded number in hand.

#include "base/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

TEST(ThreadPool, EveryIndexOnceAlsoFromInsideAJob)
{
    for (const std::size_t count : {0u, 1u, 2u, 1000u}) {
        std::vector<std::atomic<int>> runs(count * 3);
        // Each outer index runs a job of its own: the workers are busy with the
        // outer job, so the inner ones must finish on the threads that call them.
        pool::for_each_index(count, [&](std::size_t i) {
            pool::for_each_index(3, [&](std::size_t j) { ++runs[i * 3 + j]; });
        });
        for (std::size_t k = 0; k < runs.size(); ++k)
            ASSERT_EQ(runs[k].load(), 1) << count << " " << k;
    }
}

TEST(ThreadPool, TheFirstErrorStopsTheRestAndReachesTheCaller)
{
    std::atomic<int> ran{0};
    // Items after the failing one take a millisecond each, so a pool that kept going
    // would run for many seconds: however the threads are scheduled, most never start.
    EXPECT_THROW(pool::for_each_index(100000,
                                      [&](std::size_t i) {
                                          ++ran;
                                          if (i == 10)
                                              throw std::runtime_error("stop");
                                          if (i > 10)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100000);
    // The pool is still whole afterwards.
    std::atomic<int> after{0};
    pool::for_each_index(50, [&](std::size_t) { ++after; });
    EXPECT_EQ(after.load(), 50);
}

// Watches a stream: which thread made and dropped each maker, how many items are in hand.
struct StreamWatch {
    std::mutex mutex;
    std::vector<std::thread::id> made_on;
    std::vector<std::thread::id> dropped_on;
    std::atomic<int> live_makers{0};
    std::atomic<int> in_hand{0};   // taken by a maker and not yet consumed
    std::atomic<int> most_in_hand{0};
};

struct Maker {
    StreamWatch *watch;
    explicit Maker(StreamWatch *w) : watch(w)
    {
        ++watch->live_makers;
        std::lock_guard<std::mutex> hold(watch->mutex);
        watch->made_on.push_back(std::this_thread::get_id());
    }
    Maker(Maker &&other) noexcept : watch(std::exchange(other.watch, nullptr)) {}
    Maker(const Maker &) = delete;
    ~Maker()
    {
        if (!watch)
            return;
        --watch->live_makers;
        std::lock_guard<std::mutex> hold(watch->mutex);
        watch->dropped_on.push_back(std::this_thread::get_id());
    }
    std::size_t operator()(std::size_t i) const
    {
        const int now = ++watch->in_hand;
        int most = watch->most_in_hand.load();
        while (now > most && !watch->most_in_hand.compare_exchange_weak(most, now)) {
        }
        return i * i;
    }
};

TEST(ThreadPool, StreamHandsItemsOverInOrderOnTheCallingThread)
{
    for (const pool::Caller role : {pool::Caller::Helps, pool::Caller::OnlyConsumes}) {
        StreamWatch watch;
        std::vector<std::size_t> consumed;
        const std::thread::id caller = std::this_thread::get_id();
        bool on_caller = true;
        const std::size_t count = 3000;
        pool::stream_in_order<std::size_t>(
            count, [&] { return Maker(&watch); },
            [&](std::size_t i, std::size_t &&item) {
                EXPECT_EQ(item, i * i);
                // Now and then the caller falls behind: the window fills and its makers wait for room.
                if (i % 500 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                consumed.push_back(i);
                on_caller = on_caller && std::this_thread::get_id() == caller;
                --watch.in_hand;
            },
            pool::StreamOptions{role});
        ASSERT_EQ(consumed.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(consumed[i], i);
        EXPECT_TRUE(on_caller);
        EXPECT_LE(watch.most_in_hand.load(), static_cast<int>(2 * pool::concurrency()));
        // Each thread's maker was made and dropped on that thread, once.
        EXPECT_EQ(watch.live_makers.load(), 0);
        EXPECT_EQ(std::multiset<std::thread::id>(watch.made_on.begin(), watch.made_on.end()),
                  std::multiset<std::thread::id>(watch.dropped_on.begin(), watch.dropped_on.end()));
        EXPECT_EQ(std::set<std::thread::id>(watch.made_on.begin(), watch.made_on.end()).size(), watch.made_on.size());
        if (role == pool::Caller::OnlyConsumes && pool::concurrency() > 1) {
            EXPECT_EQ(std::count(watch.made_on.begin(), watch.made_on.end(), caller), 0);
        }
    }
}

// A stream bounded to two threads never has more making items at once.
TEST(ThreadPool, StreamKeepsToItsThreadBound)
{
    std::atomic<int> making{0};
    std::atomic<int> most{0};
    std::size_t consumed = 0;
    pool::StreamOptions options;
    options.max_threads = 2;
    pool::stream_in_order<int>(
        400,
        [&] {
            return [&](std::size_t) {
                const int now = ++making;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                for (int k = 0; k < 50; ++k)
                    std::this_thread::yield();
                --making;
                return 0;
            };
        },
        [&](std::size_t, int &&) { ++consumed; }, options);
    EXPECT_EQ(consumed, 400u);
    EXPECT_GE(most.load(), 1);
    EXPECT_LE(most.load(), 2);
}

// How a stream ends early: consume stops it, consume throws, or a maker throws
// (after the items before it were handed over).
TEST(ThreadPool, StreamEndsEarlyOnceEveryMakerIsDropped)
{
    enum class End { ConsumeStops, ConsumeThrows, MakerThrows };
    for (const End end : {End::ConsumeStops, End::ConsumeThrows, End::MakerThrows}) {
        StreamWatch watch;
        std::vector<std::size_t> consumed;
        int live_at_end = -1;
        std::string error;
        try {
            pool::stream_in_order<std::size_t>(
                10000,
                [&] {
                    return [maker = Maker(&watch), end](std::size_t i) {
                        if (end == End::MakerThrows && i == 300)
                            throw std::runtime_error("maker");
                        return maker(i);
                    };
                },
                [&](std::size_t i, std::size_t &&) {
                    --watch.in_hand;
                    consumed.push_back(i);
                    if (end == End::ConsumeThrows && i == 300)
                        throw std::runtime_error("consume");
                    return !(end == End::ConsumeStops && i == 300);
                });
            live_at_end = watch.live_makers.load();
        } catch (const std::runtime_error &e) {
            live_at_end = watch.live_makers.load();
            error = e.what();
        }
        EXPECT_EQ(live_at_end, 0);
        const std::size_t last = end == End::MakerThrows ? 299 : 300;
        ASSERT_EQ(consumed.size(), last + 1);
        EXPECT_EQ(consumed.back(), last);
        EXPECT_EQ(error, end == End::ConsumeStops ? "" : end == End::ConsumeThrows ? "consume" : "maker");
    }
}

// A process pinned to some processors (taskset, a container's share) runs as
// many threads as it may use, not one for every processor of the machine.
TEST(ThreadPoolDeathTest, SizedByTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two processors";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child starts afresh: its pool is made after the pinning.
    EXPECT_EXIT(
        {
            cpu_set_t two;
            CPU_ZERO(&two);
            for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &two);
                    ++kept;
                }
            sched_setaffinity(0, sizeof two, &two);
            _exit(static_cast<int>(pool::concurrency()));
        },
        testing::ExitedWithCode(2), "");
}

}  // namespace
