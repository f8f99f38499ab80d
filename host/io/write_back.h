// Starts the kernel's write-back of a growing file's pages on a thread of its
// own, a step of bytes at a time: the flush before the file replaces its
// target then has little left to wait for, and the writer does not wait for
// the write-back to be started either. Only a start, never a wait, and no
// harm where it fails.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fx::io {

class WriteBack {
public:
    // `fd` stays open until the WriteBack is gone.
    explicit WriteBack(int fd) : fd_(fd) {}
    ~WriteBack();
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // `bytes` more were written; the thread starts at the first full step.
    void written(std::uint64_t bytes);

private:
    void run();

    static constexpr std::uint64_t kStep = 8u << 20;
    const int fd_;
    std::uint64_t unstarted_ = 0;  // written since the last step was handed over
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stepWaiting_ = false;  // a step handed over, its write-back not yet started
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace fx::io
