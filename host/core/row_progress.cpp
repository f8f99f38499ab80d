/*
 * Lets readers sleep until one producer has made the rows they need. The count is an atomic, while
 * the wake target and the stop flag are kept under the mutex.
 */
#include "host/core/row_progress.h"

#include <algorithm>

namespace fx {

void RowProgress::advance(int rows)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // The count neither falls nor passes the total: with 40 of 100 ready, 30 leaves 40 and 120
        // gives 100.
        const int ready = std::clamp(rows, ready_.load(std::memory_order_relaxed), total_);
        ready_.store(ready, std::memory_order_release);
        if (wanted_ >= 0 && ready >= wanted_) {
            // A woken reader still short of rows puts its target back.
            wanted_ = -1;
            wake = true;
        }
    }
    if (wake) changed_.notify_all();
}

void RowProgress::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool RowProgress::waitFor(int rows) const
{
    // The common case, a row decoded long ago, takes no lock.
    if (ready_.load(std::memory_order_acquire) >= rows) return true;
    std::unique_lock lock(mutex_);
    while (!stopped_ && ready_.load(std::memory_order_relaxed) < rows) {
        wanted_ = wanted_ < 0 ? rows : std::min(wanted_, rows);
        changed_.wait(lock);
    }
    return ready_.load(std::memory_order_relaxed) >= rows;
}

}  // namespace fx
