// The order of the rename preview's items.

#include "engine/preview_order.h"

#include "base/name_text.h"

#include <algorithm>
#include <numeric>

namespace preview_order {

namespace {

// Items handed on in one call of take.
constexpr std::size_t kHandedAtOnce = 128;

}  // namespace

void sort_by_display(std::span<PreviewItem> items)
{
    // Only indexes are sorted. The stable sort keeps equal shown names in the order the items were
    // made.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return natural_compare(items[a].display_orig, items[b].display_orig) < 0;
    });
    // order[k]: where the item for place k is now; each cycle of moves ends where it began.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        // Example with order = {2,0,1}: held takes item 0, place 0 takes item 2, place 2 takes
        // item 1, and the loop stops because order[1] is 0, so place 1 takes held.
        PreviewItem held = std::move(items[start]);
        std::size_t k = start;
        while (order[k] != start) {
            const std::size_t from = order[k];
            items[k] = std::move(items[from]);
            order[k] = k;
            k = from;
        }
        items[k] = std::move(held);
        order[k] = k;
    }
}

void RunMerge::add(const std::shared_ptr<std::vector<PreviewItem>> &block, std::size_t begin, std::size_t end,
                   std::size_t run)
{
    // An empty range is dropped, because head() of such a run would read past its end.
    if (begin == end)
        return;
    runs_.push_back({block, begin, end, run});
    std::push_heap(runs_.begin(), runs_.end(), after);
}

void RunMerge::hand_on(const QString *bound, const TakeItems &take)
{
    std::vector<PreviewItem> out;
    // Stops at the first head that comes after bound; a null bound drains every run.
    while (!runs_.empty() && (!bound || natural_compare(runs_.front().head(), *bound) <= 0)) {
        std::pop_heap(runs_.begin(), runs_.end(), after);
        Run &run = runs_.back();
        out.push_back(std::move((*run.block)[run.next++]));
        if (run.next < run.end)
            std::push_heap(runs_.begin(), runs_.end(), after);
        else
            runs_.pop_back();
        // Items go to take in batches of at most kHandedAtOnce. The rest are handed over after the
        // loop.
        if (out.size() >= kHandedAtOnce) {
            take(out);
            out.clear();
        }
    }
    if (!out.empty())
        take(out);
}

bool RunMerge::after(const Run &a, const Run &b)
{
    const int c = natural_compare(a.head(), b.head());
    // This acts as a greater-than for the heap calls, so the top is the least head, and ties go to
    // the lower run number.
    return c != 0 ? c > 0 : a.number > b.number;
}

}  // namespace preview_order
