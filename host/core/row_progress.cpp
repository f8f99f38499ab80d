#include "host/core/row_progress.h"

#include <algorithm>

namespace fx {

void RowProgress::advance(int rows)
{
    {
        const std::lock_guard lock(mutex_);
        ready_.store(std::clamp(rows, ready_.load(std::memory_order_relaxed), total_), std::memory_order_release);
    }
    changed_.notify_all();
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
    changed_.wait(lock, [&] { return stopped_ || ready_.load(std::memory_order_relaxed) >= rows; });
    return ready_.load(std::memory_order_relaxed) >= rows;
}

}  // namespace fx
