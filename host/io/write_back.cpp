#include "host/io/write_back.h"

#include <fcntl.h>

namespace fx::io {

WriteBack::~WriteBack()
{
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void WriteBack::written(std::uint64_t bytes)
{
    unstarted_ += bytes;
    if (unstarted_ < kStep) return;
    unstarted_ = 0;
    {
        const std::lock_guard lock(mutex_);
        stepWaiting_ = true;
    }
    if (thread_.joinable()) {
        changed_.notify_one();
        return;
    }
    // Called from libvips: nothing may be thrown. Without a thread the flush
    // does all the work.
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
    }
}

void WriteBack::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stepWaiting_ || stopping_; });
        if (!stepWaiting_) return;
        stepWaiting_ = false;
        lock.unlock();
        // The whole file: the pages already under write-back are passed over.
        (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
}

}  // namespace fx::io
