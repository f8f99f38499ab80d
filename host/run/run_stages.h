// What lets fx apply run its three stages at once: the decoder fills the
// source on its own thread while the plug-in runs on this one, and the
// encoder writes finished rows behind it on a third.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "effects/option_rows.h"
#include "host/core/image_host.h"
#include "host/io/image_file.h"
#include "host/io/row_source.h"

namespace fx::run {

// The first failure of any stage, and the request to stop that it makes:
// the other stages then end as soon as they can, and what they report
// because of that is not kept.
class StageFailure {
public:
    // Keeps `failure` unless a stop was asked before.
    void record(std::exception_ptr failure);
    void requestStop() { stop_.store(true); }
    bool stopping() const { return stop_.load(); }
    // Throws the failure kept, if any.
    void rethrow() const;

private:
    mutable std::mutex mutex_;
    std::exception_ptr first_;
    std::atomic<bool> stop_{false};
};

// A thread joined when it goes; `beforeJoin` (asked to stop, say) runs first
// unless join() was called.
class StageThread {
public:
    StageThread(std::function<void()> work, std::function<void()> beforeJoin);
    ~StageThread();
    StageThread(const StageThread&) = delete;
    StageThread& operator=(const StageThread&) = delete;
    void join();

private:
    std::function<void()> beforeJoin_;
    std::thread thread_;
};

// Lets the host hand rows to the encoder as they become final, by how the
// effect stores them.
void handOffAsStored(ImageHost& host, RowStores stores);

// The result rows of a run as the encoder takes them: each band once the
// host says it is final, with the alpha beside it (the decoder's, or the
// one the effect moved).
class HostRows final : public io::RowSource {
public:
    HostRows(ImageHost& host, const io::AlphaPlane& alpha) : host_(host), alpha_(alpha) {}

    int width() const override { return host_.source().width(); }
    int height() const override { return host_.source().height(); }
    PixelFormat format() const override { return host_.source().format(); }
    bool hasAlpha() const override { return !alpha_.empty(); }
    bool acquire(int top, int count) override { return host_.beginFinalRead(top, count); }
    void release() override { host_.endFinalRead(); }
    std::span<const std::uint8_t> colourRow(int y) const override { return host_.finalRow(y); }
    std::span<const std::uint8_t> alphaRow(int y) const override;
    void finished() override { writerStopped(); }

    // The writer reads no more rows: it wrote them all, or it stopped.
    void writerStopped()
    {
        unused_ = true;
        unused_.notify_all();
    }
    void waitUntilUnused() const { unused_.wait(false); }

private:
    ImageHost& host_;
    const io::AlphaPlane& alpha_;
    std::atomic<bool> unused_{false};
};

}  // namespace fx::run
