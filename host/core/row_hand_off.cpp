#include "host/core/row_hand_off.h"

#include <algorithm>

namespace fx {

void RowHandOff::setRegion(int top, int bottom)
{
    top_ = top;
    bottom_ = bottom;
}

void RowHandOff::handOffRowsInOrder()
{
    const std::lock_guard lock(mutex_);
    inOrder_ = true;
    released_ = std::max(released_, top_);
}

void RowHandOff::startAtSourceRead()
{
    atSourceRead_ = false;
    readsRowsAhead_ = true;
    handOffRowsInOrder();
}

void RowHandOff::breakHandOff(std::unique_lock<std::mutex>& lock)
{
    broken_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return readers_ == 0; });
}

bool RowHandOff::broken() const
{
    const std::lock_guard lock(mutex_);
    return broken_;
}

void RowHandOff::endRun(bool complete)
{
    {
        const std::lock_guard lock(mutex_);
        run_ = complete ? Run::Ended : Run::Failed;
    }
    changed_.notify_all();
}

bool RowHandOff::beginRead(int top, int count)
{
    const int end = top + count;
    std::unique_lock lock(mutex_);
    const auto inOrderReady = [&] { return inOrder_ && !broken_ && released_ >= end; };
    // Woken some rows after the ones it needs, a reader sleeps through many
    // of the bands it asks for rather than waking at each: a wake costs the
    // plug-in's thread a system call. The region's last stored row is as far
    // as the stores go.
    const int wake = end <= bottom_ ? std::min(end + kWakeRowsLater, bottom_) : end;
    while (run_ == Run::Going && !broken_ && !inOrderReady()) {
        wanted_ = wanted_ < 0 ? wake : std::min(wanted_, wake);
        changed_.wait(lock);
    }
    if (run_ == Run::Failed || (run_ == Run::Going && !inOrderReady())) return false;
    ++readers_;
    return true;
}

void RowHandOff::endRead()
{
    {
        const std::lock_guard lock(mutex_);
        --readers_;
    }
    changed_.notify_all();
}

}  // namespace fx
