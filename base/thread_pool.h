#pragma once
// The program's one pool of worker threads, started on first use and kept for
// the whole run. A call hands the pool a job and works on it too, so a call
// made from inside a job (or while every worker is busy) still finishes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pool {

// Threads that share one call: the pool's workers and the calling thread.
std::size_t concurrency();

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
// Wakes idle workers: a job's wants_help() may have become true.
void wake();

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
// window of them taken and not yet handed over.
template <typename T, typename MakeMaker, typename Consume>
class StreamJob final : public Job {
public:
    StreamJob(std::size_t count, MakeMaker &make_maker, Consume &consume)
        : count_(count), window_(2 * concurrency()), make_maker_(make_maker), consume_(consume), slots_(window_)
    {
    }

    // A worker makes items with a maker of its own, made on its first item and
    // dropped before it leaves; it waits while the window is full.
    void help() noexcept override
    {
        std::optional<decltype(make_maker_())> maker;
        std::size_t i = 0;
        while (take_waiting(i))
            make(maker, i);
    }
    bool wants_help() const noexcept override
    {
        const std::size_t n = next_.load();
        return n < count_ && n < consumed_.load() + window_ && !error_.failed();
    }

    // The caller hands over item after item and makes items itself while the next one is not ready.
    void drive()
    {
        std::optional<decltype(make_maker_())> maker;
        for (std::size_t k = 0; k < count_ && !error_.failed(); ++k) {
            std::optional<T> item = next_ready(maker, k);
            if (!item)
                break;
            try {
                consume_(k, std::move(*item));
            } catch (...) {
                error_.keep(std::current_exception());
            }
            item.reset();
            {
                std::lock_guard<std::mutex> hold(mutex_);
                ++consumed_;
            }
            changed_.notify_all();
            wake();
        }
        stop();
    }
    void finish() { error_.rethrow(); }

private:
    bool try_take(std::size_t &i)
    {
        std::size_t n = next_.load();
        while (n < count_ && n < consumed_.load() + window_ && !error_.failed())
            if (next_.compare_exchange_weak(n, n + 1)) {
                i = n;
                return true;
            }
        return false;
    }

    bool take_waiting(std::size_t &i)
    {
        for (;;) {
            if (try_take(i))
                return true;
            std::unique_lock<std::mutex> lock(mutex_);
            if (next_.load() >= count_ || error_.failed())
                return false;
            changed_.wait(lock, [&] {
                return next_.load() >= count_ || error_.failed() || next_.load() < consumed_ + window_;
            });
        }
    }

    template <typename Maker>
    void make(std::optional<Maker> &maker, std::size_t i) noexcept
    {
        try {
            if (!maker)
                maker.emplace(make_maker_());
            T item = (*maker)(i);
            std::lock_guard<std::mutex> hold(mutex_);
            slots_[i % window_].emplace(std::move(item));
        } catch (...) {
            error_.keep(std::current_exception());
        }
        changed_.notify_all();
    }

    template <typename Maker>
    std::optional<T> next_ready(std::optional<Maker> &maker, std::size_t k)
    {
        std::optional<T> &slot = slots_[k % window_];
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (slot)
                    return std::exchange(slot, std::nullopt);
            }
            if (error_.failed())
                return std::nullopt;
            std::size_t i = 0;
            if (try_take(i)) {
                make(maker, i);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return slot.has_value() || error_.failed(); });
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            next_ = count_;
        }
        changed_.notify_all();
    }

    const std::size_t count_;
    const std::size_t window_;
    MakeMaker &make_maker_;
    Consume &consume_;
    std::vector<std::optional<T>> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> consumed_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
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
// calling thread, in index order. Each thread that takes part makes its items
// with a maker of its own: make_maker() is called on that thread before its
// first item, the maker is called as maker(i) and returns the item, and it is
// dropped on that thread before the call returns. At most two items per
// thread are taken and not yet consumed, so memory follows the number of
// threads, not of items. The first exception (from a maker or from consume)
// stops the run; it is rethrown once every thread has left.
template <typename T, typename MakeMaker, typename Consume>
void stream_in_order(std::size_t count, MakeMaker &&make_maker, Consume &&consume)
{
    if (count == 0)
        return;
    using Job = detail::StreamJob<T, std::remove_reference_t<MakeMaker>, std::remove_reference_t<Consume>>;
    Job job(count, make_maker, consume);
    detail::run(job, [](void *j) { static_cast<Job *>(j)->drive(); }, &job);
    job.finish();
}

}  // namespace pool
