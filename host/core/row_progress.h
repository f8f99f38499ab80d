// How many rows of an image are ready, counted from the top: one thread (a
// decoder) makes them in order, others wait for the rows they need.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace fx {

class RowProgress {
public:
    explicit RowProgress(int total) : total_(total) {}
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    int total() const { return total_; }
    int ready() const { return ready_.load(std::memory_order_acquire); }

    // Rows 0..rows-1 are ready; what they hold is seen by every reader that
    // waited for them.
    void advance(int rows);
    // No more rows will come (the decoder failed or was stopped); waiting
    // readers wake.
    void stop();
    // Waits until rows 0..rows-1 are ready: true; false when they never will be.
    bool waitFor(int rows) const;

private:
    const int total_;
    std::atomic<int> ready_{0};
    bool stopped_ = false;
    // The fewest rows a waiting reader needs: a reader is woken only once
    // its rows are there, not at every row.
    mutable int wanted_ = -1;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

}  // namespace fx
