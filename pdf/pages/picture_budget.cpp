/*
 * Counts picture bytes in flight under a mutex, waking every waiter on each give; drawing_threads
 * derives a thread count from a byte limit.
 */
#include "pdf/pages/picture_budget.h"

#include <algorithm>

namespace pages {

void PictureBudget::take(std::size_t bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return in_flight_ == 0 || in_flight_ + bytes <= limit_; });
    in_flight_ += bytes;
}

void PictureBudget::give(std::size_t bytes)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        in_flight_ -= bytes;
    }
    freed_.notify_all();
}

std::size_t drawing_threads(std::size_t limit, double dpi)
{
    // At 300 dpi an A4 page is about 2479 by 3508 pixels, 26 MB at three bytes; 64 MiB fits 2.57
    // of them, which gives 2 threads.
    const double a4_pixels = (595 * dpi / 72) * (842 * dpi / 72);
    const double fit = static_cast<double>(limit) / (a4_pixels * 3);
    return static_cast<std::size_t>(std::clamp(fit, 1.0, 256.0));
}

}  // namespace pages
