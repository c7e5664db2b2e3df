#include "base/thread_pool.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace pool {

namespace detail {

namespace {
thread_local bool t_worker = false;

// The processors this process may run on: those of its affinity mask (a
// process pinned to four cores runs four threads), else all the machine's.
unsigned usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0)
            return static_cast<unsigned>(count);
    return std::max(1u, std::thread::hardware_concurrency());
}
// The jobs this thread is inside, innermost last: it joins none of them again.
thread_local std::vector<Job *> t_joined;

struct Joined {
    explicit Joined(Job *job) { t_joined.push_back(job); }
    ~Joined() { t_joined.pop_back(); }
};
}  // namespace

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
        changed_.notify_all();
        {
            const Joined inside(&job);
            caller_part(state);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        left_.wait(lock, [&] { return job.helpers_ == 0; });
    }

    void wake()
    {
        { std::lock_guard<std::mutex> hold(mutex_); }
        changed_.notify_all();
    }

    // Helps with other jobs until ready(state) holds (workers), or just waits.
    void wait_helping(bool (*ready)(const void *), const void *state)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ready(state))
            if (!(t_worker && help_one(lock)))
                changed_.wait(lock);
    }

private:
    Pool()
    {
        const unsigned cores = usable_cores();
        for (unsigned worker = 1; worker < cores; ++worker)
            threads_.emplace_back([this] { work(); });
    }

    void work()
    {
        t_worker = true;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;)
            if (!help_one(lock))
                changed_.wait(lock);
    }

    // Joins one job that wants help and that this thread is not inside yet;
    // false when there is none. Called and returns with lock held.
    bool help_one(std::unique_lock<std::mutex> &lock)
    {
        const auto found = std::find_if(jobs_.begin(), jobs_.end(), [](Job *j) {
            return j->wants_help() && std::find(t_joined.begin(), t_joined.end(), j) == t_joined.end();
        });
        if (found == jobs_.end())
            return false;
        Job &job = **found;
        ++job.helpers_;
        lock.unlock();
        {
            const Joined inside(&job);
            job.help();
        }
        lock.lock();
        if (--job.helpers_ == 0)
            left_.notify_all();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;   // a job came, or a job's state changed
    std::condition_variable left_;      // callers wait for their helpers to leave
    std::vector<Job *> jobs_;
    std::vector<std::thread> threads_;
};

void run(Job &job, void (*caller_part)(void *), void *state) { Pool::instance().run(job, caller_part, state); }

void wake() { Pool::instance().wake(); }

void wait_helping(bool (*ready)(const void *), const void *state) { Pool::instance().wait_helping(ready, state); }

bool on_worker() { return t_worker; }

}  // namespace detail

std::size_t concurrency() { return detail::Pool::instance().workers() + 1; }

}  // namespace pool
