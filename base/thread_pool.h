#pragma once
// The program's one pool of worker threads, started on first use and kept for
// the whole run. A call hands the pool a job and (unless told otherwise) works
// on it too, so a call made from inside a job, or while every worker is busy,
// still finishes. A worker that has to wait inside one job helps with others.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pool {

// Threads that share one call: the pool's workers and the calling thread.
std::size_t concurrency();

// What the calling thread of a stream does besides handing items over.
enum class Caller {
    Helps,          // makes items too while the next one is not ready
    OnlyConsumes,   // only waits between items (it may process its events then)
};

struct StreamOptions {
    Caller caller = Caller::Helps;
    // Threads making items at once (the caller included when it helps); 0: all.
    std::size_t max_threads = 0;
};

namespace detail {

// A piece of work that pool workers may join while wants_help() holds.
class Job {
public:
    virtual ~Job() = default;
    // Works until nothing is left for this thread; never throws.
    virtual void help() noexcept = 0;
    // True while a worker that joins would find something to do.
    virtual bool wants_help() const noexcept = 0;

private:
    friend class Pool;
    std::size_t helpers_ = 0;   // workers inside help(), under the pool's lock
};

// Offers job to the workers, runs caller_part on the calling thread, then waits
// until every worker has left the job.
void run(Job &job, void (*caller_part)(void *), void *state);
// Wakes waiting workers: a job's wants_help() or a wait's condition may have changed.
void wake();
// On a worker inside a job: returns once ready() holds (checked after every
// wake()), helping with other jobs meanwhile. On any other thread: waits.
void wait_helping(bool (*ready)(const void *), const void *state);
// True on the pool's own workers.
bool on_worker();

// The first exception of a job, kept for the caller.
class FirstError {
public:
    void keep(std::exception_ptr error)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!error_)
            error_ = std::move(error);
        failed_ = true;
    }
    bool failed() const { return failed_; }
    void rethrow()
    {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
};

template <typename Fn>
class IndexJob final : public Job {
public:
    IndexJob(std::size_t count, Fn &fn) : count_(count), fn_(fn) {}

    void help() noexcept override
    {
        for (std::size_t i = next_++; i < count_ && !error_.failed(); i = next_++) {
            try {
                fn_(i);
            } catch (...) {
                error_.keep(std::current_exception());
            }
        }
    }
    bool wants_help() const noexcept override { return next_.load() < count_ && !error_.failed(); }
    void finish() { error_.rethrow(); }

private:
    const std::size_t count_;
    Fn &fn_;
    std::atomic<std::size_t> next_{0};
    FirstError error_;
};

// Items made on any thread and handed to the caller in order, at most a
// window of them taken and not yet handed over. A maker's failure is thrown
// when its item's turn comes, after every item before it was handed over.
template <typename T, typename MakeMaker, typename Consume>
class StreamJob final : public Job {
    using Maker = std::invoke_result_t<MakeMaker &>;

public:
    StreamJob(std::size_t count, MakeMaker &make_maker, Consume &consume, const StreamOptions &options)
        : count_(count),
          window_(2 * concurrency()),
          caller_makes_(options.caller == Caller::Helps || on_worker() || concurrency() == 1),
          max_makers_(options.max_threads > 0 ? options.max_threads : concurrency()),
          make_maker_(make_maker),
          consume_(consume),
          slots_(window_)
    {
    }

    // A worker makes items with a maker of its own, made before its first item
    // and dropped before it leaves.
    void help() noexcept override
    {
        if (!enter())
            return;
        {
            std::optional<Maker> maker;
            std::size_t i = 0;
            while (take_waiting(i))
                make(maker, i);
        }
        leave();
    }
    bool wants_help() const noexcept override { return can_take() && makers_.load() < max_makers_; }

    void drive()
    {
        std::optional<Maker> maker;
        for (std::size_t k = 0; k < count_; ++k) {
            Slot slot = next_ready(maker, k);
            if (slot.error) {
                error_.keep(slot.error);
                break;
            }
            if (!hand_over(k, std::move(*slot.item)))
                break;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                ++consumed_;
            }
            // Makers waiting for room are woken once half the window is free,
            // not for each slot: every one of them wakes at each call.
            if (next_.load() <= consumed_.load() + window_ / 2)
                wake();
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stopped_ = true;
        }
        wake();
    }
    void finish() { error_.rethrow(); }

private:
    struct Slot {
        std::optional<T> item;
        std::exception_ptr error;
        bool ready() const { return item || error; }
    };

    // A thread starts making items, unless as many as allowed do already.
    bool enter()
    {
        std::size_t n = makers_.load();
        while (n < max_makers_)
            if (makers_.compare_exchange_weak(n, n + 1))
                return true;
        return false;
    }
    void leave()
    {
        --makers_;
        wake();
    }

    bool can_take() const noexcept
    {
        const std::size_t n = next_.load();
        return !stopped_.load() && n < count_ && n < consumed_.load() + window_;
    }

    bool try_take(std::size_t &i)
    {
        std::size_t n = next_.load();
        while (!stopped_.load() && n < count_ && n < consumed_.load() + window_)
            if (next_.compare_exchange_weak(n, n + 1)) {
                i = n;
                return true;
            }
        return false;
    }

    // Waits while the window is full, helping with other jobs; false once nothing is left to take.
    bool take_waiting(std::size_t &i)
    {
        for (;;) {
            if (try_take(i))
                return true;
            if (stopped_.load() || next_.load() >= count_)
                return false;
            wait_helping(
                [](const void *job) {
                    const auto *self = static_cast<const StreamJob *>(job);
                    return self->can_take() || self->stopped_.load() || self->next_.load() >= self->count_;
                },
                this);
        }
    }

    void make(std::optional<Maker> &maker, std::size_t i) noexcept
    {
        Slot made;
        try {
            if (!maker)
                maker.emplace(make_maker_());
            made.item.emplace((*maker)(i));
        } catch (...) {
            made.error = std::current_exception();
            stopped_ = true;   // nothing more is taken; what was taken is finished
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            slots_[i % window_] = std::move(made);
        }
        ready_.notify_all();
    }

    Slot next_ready(std::optional<Maker> &maker, std::size_t k)
    {
        Slot &slot = slots_[k % window_];
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (slot.ready())
                    return std::exchange(slot, Slot{});
            }
            std::size_t i = 0;
            if (caller_makes_ && enter()) {
                const bool took = try_take(i);
                if (took)
                    make(maker, i);
                leave();
                if (took)
                    continue;
            }
            // Item k was taken (indices go in order), so its maker will fill the slot.
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return slot.ready(); });
        }
    }

    // Hands an item to consume; false when consume asked to stop or threw.
    bool hand_over(std::size_t k, T &&item)
    {
        try {
            if constexpr (std::is_same_v<std::invoke_result_t<Consume &, std::size_t, T &&>, bool>)
                return consume_(k, std::move(item));
            else
                consume_(k, std::move(item));
            return true;
        } catch (...) {
            error_.keep(std::current_exception());
            return false;
        }
    }

    const std::size_t count_;
    const std::size_t window_;
    const bool caller_makes_;
    const std::size_t max_makers_;
    std::atomic<std::size_t> makers_{0};
    MakeMaker &make_maker_;
    Consume &consume_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> consumed_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    FirstError error_;
};

}  // namespace detail

// Runs fn(i) for every i in [0, count) on the pool and the calling thread;
// returns when every call has returned. The first exception fn throws stops
// the indices not yet taken and is rethrown here.
template <typename Fn>
void for_each_index(std::size_t count, Fn &&fn)
{
    if (count == 0)
        return;
    if (count == 1 || concurrency() == 1) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    detail::IndexJob<Fn> job(count, fn);
    detail::run(job, [](void *j) { static_cast<detail::IndexJob<Fn> *>(j)->help(); }, &job);
    job.finish();
}

// Makes count items on the pool and hands them to consume(i, item) on the
// calling thread, in index order; consume may return false to stop there.
// Each thread that makes items does so with a maker of its own: make_maker()
// is called on that thread before its first item, maker(i) returns item i,
// and the maker is dropped on that thread before the call returns. At most two
// items per thread are taken and not yet consumed, so memory follows the
// number of threads, not of items; options can bound those threads. An exception from a maker is rethrown when
// its item's turn comes, one from consume at once; either waits until every
// thread has left.
template <typename T, typename MakeMaker, typename Consume>
void stream_in_order(std::size_t count, MakeMaker &&make_maker, Consume &&consume, const StreamOptions &options = {})
{
    if (count == 0)
        return;
    if (count == 1 && (options.caller == Caller::Helps || detail::on_worker())) {
        // One item: made here, without waking the workers.
        auto maker = make_maker();
        T item = maker(std::size_t{0});
        consume(std::size_t{0}, std::move(item));
        return;
    }
    using Job = detail::StreamJob<T, std::remove_reference_t<MakeMaker>, std::remove_reference_t<Consume>>;
    Job job(count, make_maker, consume, options);
    detail::run(job, [](void *j) { static_cast<Job *>(j)->drive(); }, &job);
    job.finish();
}

}  // namespace pool
