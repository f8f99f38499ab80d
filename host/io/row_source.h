// The rows of an image to be written. They may become final while the write
// runs: the writer holds each band of rows while it reads them.
#pragma once

#include <cstdint>
#include <span>

#include "host/core/image.h"

namespace fx::io {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat format() const = 0;
    virtual bool hasAlpha() const = 0;
    // Waits until rows top..top+count-1 are final and keeps them so until
    // release(): true; false when they never will be (the write then fails).
    // Called from the writer's threads, several at once.
    virtual bool acquire(int top, int count) = 0;
    virtual void release() = 0;
    // An acquired row: width x bytes per pixel, and width bytes of alpha (or
    // none without alpha).
    virtual std::span<const std::uint8_t> colourRow(int y) const = 0;
    virtual std::span<const std::uint8_t> alphaRow(int y) const = 0;
    // The writer has read every row it will: the rows may go while it
    // finishes the file. Called once, from the writer's thread, when all
    // of them were written.
    virtual void finished() {}
};

// An image in memory, every row final.
class WholeImageRows final : public RowSource {
public:
    // `alpha`: width x height bytes, or empty.
    WholeImageRows(const Image& image, std::span<const std::uint8_t> alpha) : image_(image), alpha_(alpha) {}

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    PixelFormat format() const override { return image_.format(); }
    bool hasAlpha() const override { return !alpha_.empty(); }
    bool acquire(int, int) override { return true; }
    void release() override {}
    std::span<const std::uint8_t> colourRow(int y) const override { return image_.row(y); }
    std::span<const std::uint8_t> alphaRow(int y) const override
    {
        const auto w = static_cast<std::size_t>(image_.width());
        return alpha_.empty() ? alpha_ : alpha_.subspan(static_cast<std::size_t>(y) * w, w);
    }

private:
    const Image& image_;
    std::span<const std::uint8_t> alpha_;
};

}  // namespace fx::io
