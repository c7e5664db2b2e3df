#pragma once
// The order of the rename preview's items: by their shown names (display_orig),
// equal ones keeping the order in which they were made.

#include "engine/rename_records.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace preview_order {

// Sorts the items, keeping the order of equal ones: their indexes are sorted,
// then each item is moved once to its place, so no second array of items is made.
void sort_by_display(std::span<PreviewItem> items);

using TakeItems = std::function<void(std::span<PreviewItem>)>;

// Runs of items, each already in order (a folder's), merged as they come. An
// item is handed on once no item still to come can go before it; equal ones
// keep the order of their runs.
class RunMerge {
public:
    // The items [begin, end) of block, the run numbered run (runs are added in their order).
    void add(const std::shared_ptr<std::vector<PreviewItem>> &block, std::size_t begin, std::size_t end,
             std::size_t run);
    // Hands on to take, in order, the items that do not come after bound (null: all of them).
    void hand_on(const QString *bound, const TakeItems &take);

private:
    struct Run {
        std::shared_ptr<std::vector<PreviewItem>> block;   // kept while any of its runs waits
        std::size_t next, end;
        std::size_t number;
        const QString &head() const { return (*block)[next].display_orig; }
    };
    static bool after(const Run &a, const Run &b);

    std::vector<Run> runs_;   // a heap: the run whose next item goes out first on top
};

}  // namespace preview_order
