#pragma once
// Bytes of page pictures drawn and not yet released, shared by the threads of
// one job: a thread waits before drawing while the pictures in flight would
// pass the limit, so memory follows the limit, not the thread count or the
// page count. One picture is always let through, however large.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pages {

class PictureBudget {
public:
    explicit PictureBudget(std::size_t limit) : limit_(limit) {}

    // Waits until bytes fit (or nothing is in flight), then counts them in.
    void take(std::size_t bytes);
    void give(std::size_t bytes);

    // Holds bytes of the budget for its lifetime.
    class Hold {
    public:
        Hold(PictureBudget &budget, std::size_t bytes) : budget_(budget), bytes_(bytes) { budget_.take(bytes_); }
        ~Hold() { budget_.give(bytes_); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        PictureBudget &budget_;
        std::size_t bytes_;
    };

private:
    const std::size_t limit_;
    std::size_t in_flight_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// What page pictures of one job may hold at once: two pages of A4 at 300 dpi.
inline constexpr std::size_t PAGE_PICTURE_BUDGET = std::size_t(64) << 20;

// Threads that may draw pages at dpi at once within limit, counting an A4
// page (three bytes a pixel); at least one. Each thread that ever drew a page keeps about a
// page's worth of memory for its next one (the allocator keeps what a thread
// freed), so the threads drawing pages are bounded as well as the pictures.
std::size_t drawing_threads(std::size_t limit, double dpi);

}  // namespace pages
