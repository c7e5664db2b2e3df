/*
 * Draws every page of a document as BGRX and hands the pictures, in page order, to a sink on the
 * calling thread. With one page, or one usable worker, the calling thread draws them itself.
 * Otherwise PageWorkers starts a thread that runs parallel draw_pages loops, and each loop opens
 * its own document and claims page numbers from a shared PageQueue. The queue keeps workers within
 * kLookahead pages of the last page taken and holds each page's picture or failure in its slot. It
 * stops handing out pages at the first failure or when PageWorkers is destroyed.
 */
#include "pdf/page_thumbnails.h"

#include "base/parallel.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pages {

namespace {

// How many pages the workers may draw ahead of the one handed over.
constexpr int kLookahead = 24;

EngineError page_failure(const QString &path, int page, const QString &why)
{
    return EngineError(QStringLiteral("Không vẽ được trang %1").arg(page + 1), path, why);
}

// Pages drawn by the workers until the calling thread takes them, in order.
class PageQueue {
public:
    explicit PageQueue(int count) : slots_(static_cast<std::size_t>(count)) {}

    // The next page to draw, or -1 when there is none or the run stopped.
    int claim()
    {
        std::unique_lock lock(mutex_);
        // With taken_ at 0, pages 0 to 23 may be claimed; a worker asking for page 24 waits until
        // take(0) moves the window.
        may_claim_.wait(lock, [&] { return stopped_ || next_ < taken_ + kLookahead; });
        // Also returns -1 once every page has been claimed, which ends the worker's loop.
        if (stopped_ || next_ >= static_cast<int>(slots_.size()))
            return -1;
        return next_++;
    }

    void deliver(int page, mu::Bgrx &&picture, std::optional<EngineError> error = std::nullopt)
    {
        {
            std::lock_guard lock(mutex_);
            Slot &slot = slots_[static_cast<std::size_t>(page)];
            slot.picture = std::move(picture);
            slot.done = true;
            // A failure stops further claims, but pages already claimed are still drawn and
            // delivered.
            if (error) {
                slot.error = std::move(error);
                stopped_ = true;
            }
        }
        page_ready_.notify_all();
        // Wakes waiting workers too, so that after a failure they see stopped_ and return -1.
        may_claim_.notify_all();
    }

    // Waits for a claimed page; throws its failure.
    mu::Bgrx take(int page)
    {
        std::unique_lock lock(mutex_);
        Slot &slot = slots_[static_cast<std::size_t>(page)];
        // Pages are claimed in order, so every page before a failed one is still delivered, and
        // take reaches the failure and throws it.
        page_ready_.wait(lock, [&] { return slot.done; });
        if (slot.error)
            throw *slot.error;
        mu::Bgrx picture = std::move(slot.picture);
        // Moving taken_ past this page widens the claim window by one.
        taken_ = page + 1;
        lock.unlock();
        may_claim_.notify_all();
        return picture;
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        may_claim_.notify_all();
    }

private:
    struct Slot {
        mu::Bgrx picture;
        std::optional<EngineError> error;
        bool done = false;
    };
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable may_claim_;
    std::condition_variable page_ready_;
    int next_ = 0;
    int taken_ = 0;
    bool stopped_ = false;
};

// One worker: its own document (documents never cross threads), pages as claimed.
void draw_pages(PageQueue &queue, const QString &path, double dpi)
{
    // The document is opened on the first claimed page, so a worker that claims nothing opens
    // nothing.
    std::optional<mu::Document> doc;
    for (int page = queue.claim(); page >= 0; page = queue.claim()) {
        try {
            if (!doc)
                doc = open_source(path);
            queue.deliver(page, doc->render_bgrx(page, dpi));
        } catch (const std::exception &e) {
            // Any exception, including a failed open, becomes this page's failure with its reason.
            queue.deliver(page, {}, page_failure(path, page, EngineError::reason_of(e)));
        }
    }
}

// Workers drawing the pages of one document for as long as it lives.
class PageWorkers {
public:
    PageWorkers(PageQueue &queue, const QString &path, double dpi, int workers)
        : queue_(queue), thread_([&queue, path, dpi, workers] {
              parallel_for(static_cast<std::size_t>(workers), [&](std::size_t) { draw_pages(queue, path, dpi); });
          })
    {
    }
    ~PageWorkers()
    {
        // Stopping before the join wakes workers waiting on the window; without it the join would
        // hang whenever the sink stopped taking pages early.
        queue_.stop();
        thread_.join();
    }
    PageWorkers(const PageWorkers &) = delete;
    PageWorkers &operator=(const PageWorkers &) = delete;

private:
    PageQueue &queue_;
    std::thread thread_;
};

int worker_count(int pages)
{
    // For example, 8 hardware threads and 3 pages give 3 workers; a reported concurrency of 0
    // gives 1.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(1, pages));
}

}  // namespace

int render_document_pages(const QString &path, double dpi, const PageSink &sink)
{
    const mu::Document doc = open_source(path);
    const int count = doc.page_count();
    // On this path a drawing failure is thrown at once, before any later page is drawn.
    if (count <= 1 || worker_count(count) == 1) {
        for (int page = 0; page < count; ++page) {
            mu::Bgrx picture;
            try {
                picture = doc.render_bgrx(page, dpi);
            } catch (const std::exception &e) {
                throw page_failure(path, page, EngineError::reason_of(e));
            }
            if (!sink(page, count, std::move(picture)))
                break;
        }
        // Returns the full page count even when the sink stopped early.
        return count;
    }
    PageQueue queue(count);
    // The document opened above only supplies the count; each worker draws from its own.
    PageWorkers workers(queue, path, dpi, worker_count(count));
    for (int page = 0; page < count; ++page)
        if (!sink(page, count, queue.take(page)))
            break;
    return count;
}

}  // namespace pages
