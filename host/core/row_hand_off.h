// The hand-off of a run's result rows to a reader on another thread (an
// encoder). The plug-in's thread tells it of its reads and stores; a reader
// waits until the rows it wants are final, that is, until no later call of
// the run can change them: at the end of the run, or earlier when the
// plug-in stores its rows in order.
#pragma once

#include <condition_variable>
#include <mutex>

namespace fx {

class RowHandOff {
public:
    // The rows the plug-in will store, top..bottom: the record's region.
    void setRegion(int top, int bottom);

    // ---- on the plug-in's thread ----

    // For a plug-in that stores each row of the region once, top to bottom,
    // and reads nothing back from the result: rows above a stored row are
    // then final (and those above the region from the start). Should it
    // store a finished row again or read the result, the rows are final
    // only at the end of the run (broken()).
    void handOffRowsInOrder();
    // The same from the plug-in's first read of the source on, before which
    // it may store and read the result as it likes; then it may read back
    // from the result rows not stored since, if it copies them at once.
    void handOffRowsInOrderOnceSourceRead() { atSourceRead_ = true; }

    // Before a read of the source.
    void sourceRead()
    {
        if (atSourceRead_) [[unlikely]]
            startAtSourceRead();
    }
    // Before a read of result row y: false once the run is over, when rows
    // may be being read and none may change.
    bool resultRead(int y);
    // Before a store to row y: whether it may go ahead.
    bool mayStore(int y);
    // After a store to row y.
    void stored(int y)
    {
        if (inOrder_) release(y);
    }

    // ---- on any thread ----

    bool broken() const;
    // The run is over: every row is final (`complete`), or none ever will be.
    // Later stores are refused.
    void endRun(bool complete);
    // Waits until rows top..top+count-1 are final, then keeps them so until
    // endRead(); false when they never will be.
    bool beginRead(int top, int count);
    void endRead();

private:
    enum class Run { Going, Ended, Failed };

    void startAtSourceRead();
    void release(int y);
    // Ends the hand-off and waits for the readers to finish.
    void breakHandOff(std::unique_lock<std::mutex>& lock);

    int top_ = 0;
    int bottom_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Run run_ = Run::Going;
    bool inOrder_ = false;  // written only on the plug-in's thread
    bool broken_ = false;
    // Touched only on the plug-in's thread.
    bool atSourceRead_ = false;
    bool readsRowsAhead_ = false;
    int released_ = 0;  // in order: rows 0..released_-1 are final
    int readers_ = 0;
    // The fewest final rows a waiting reader needs: a store wakes readers
    // only once their rows are there, and kWakeRowsLater more.
    int wanted_ = -1;
    static constexpr int kWakeRowsLater = 64;
};

// The calls made at every read and store stay inline: a plug-in makes
// millions of them.

inline bool RowHandOff::resultRead(int y)
{
    std::unique_lock lock(mutex_);
    if (run_ != Run::Going) return false;
    // Rows above released_ may be being read; those below are not yet.
    if (inOrder_ && !broken_ && !(readsRowsAhead_ && y >= released_)) breakHandOff(lock);
    return true;
}

inline bool RowHandOff::mayStore(int y)
{
    std::unique_lock lock(mutex_);
    if (run_ != Run::Going) return false;
    // Rows above the one just stored, and those outside the region, may be
    // being read: a store there ends the hand-off first.
    if (inOrder_ && !broken_ && (y < released_ || y < top_ || y > bottom_)) breakHandOff(lock);
    return true;
}

inline void RowHandOff::release(int y)
{
    std::unique_lock lock(mutex_);
    if (broken_ || y <= released_) return;
    released_ = y;
    if (wanted_ >= 0 && released_ >= wanted_) {
        wanted_ = -1;
        lock.unlock();
        changed_.notify_all();
    }
}

}  // namespace fx
