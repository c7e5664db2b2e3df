#include "base/thread_pool.h"

#include <algorithm>
#include <thread>

namespace pool {

namespace detail {

class Pool {
public:
    // Started on first use; never stopped, so a job running while the program
    // ends finds its workers still there.
    static Pool &instance()
    {
        static Pool *const pool = new Pool;
        return *pool;
    }

    std::size_t workers() const { return threads_.size(); }

    void run(Job &job, void (*caller_part)(void *), void *state)
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            jobs_.push_back(&job);
        }
        idle_.notify_all();
        caller_part(state);
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        left_.wait(lock, [&] { return job.helpers_ == 0; });
    }

    void wake()
    {
        { std::lock_guard<std::mutex> hold(mutex_); }
        idle_.notify_all();
    }

private:
    Pool()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned worker = 1; worker < cores; ++worker)
            threads_.emplace_back([this] { work(); });
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const auto found = std::find_if(jobs_.begin(), jobs_.end(), [](Job *j) { return j->wants_help(); });
            if (found == jobs_.end()) {
                idle_.wait(lock);
                continue;
            }
            Job &job = **found;
            ++job.helpers_;
            lock.unlock();
            job.help();
            lock.lock();
            if (--job.helpers_ == 0)
                left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable idle_;   // workers wait for a job
    std::condition_variable left_;   // callers wait for their helpers to leave
    std::vector<Job *> jobs_;
    std::vector<std::thread> threads_;
};

void run(Job &job, void (*caller_part)(void *), void *state) { Pool::instance().run(job, caller_part, state); }

void wake() { Pool::instance().wake(); }

}  // namespace detail

std::size_t concurrency() { return detail::Pool::instance().workers() + 1; }

}  // namespace pool
