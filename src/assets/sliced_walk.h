#pragma once
// The walk that every per-frame list of the asset system uses (loading and idle loadables, running
// operations, pending instantiations): items in order while the frame's time slice lasts. Main thread.
#include <cstddef>
#include <vector>

#include "assets/updater.h"

namespace Strata {

// Visits `items` in order until the time slice is used up (tested before each item); `visit` returns true
// to drop the item it was given. Items appended while walking are visited in the same walk; dropping
// costs O(1) per item, so long lists stay cheap. Returns false when the slice ran out first.
template <class T, class Visit>
bool WalkSliced(std::vector<T>& items, Visit&& visit) {
    std::size_t write = 0;
    std::size_t read = 0;
    bool finished = true;
    for (; read < items.size(); ++read) {
        if (Updater::busy()) {
            finished = false;
            break;
        }
        const T item = items[read];  // `visit` may append to `items` and move its storage
        if (visit(item)) continue;
        if (write != read) items[write] = std::move(items[read]);
        ++write;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(write),
                items.begin() + static_cast<std::ptrdiff_t>(read));
    return finished;
}

}  // namespace Strata
