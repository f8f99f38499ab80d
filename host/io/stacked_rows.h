// Frames of one size as the rows of one image, one below the other, as a
// saver takes a file of several frames.
#pragma once

#include <vector>

#include "host/io/image_file.h"
#include "host/io/row_source.h"

namespace fx::io {

// A frame's pixels and its alpha (width x height bytes, or none).
struct FramePixels {
    Image image;
    AlphaPlane alpha;
};

class StackedRows final : public RowSource {
public:
    // Every frame of the first one's size, format and alpha.
    explicit StackedRows(const std::vector<FramePixels>& frames) : frames_(frames) {}

    int width() const override { return first().image.width(); }
    int height() const override { return first().image.height() * static_cast<int>(frames_.size()); }
    PixelFormat format() const override { return first().image.format(); }
    bool hasAlpha() const override { return !first().alpha.empty(); }
    bool acquire(int, int) override { return true; }
    void release() override {}
    std::span<const std::uint8_t> colourRow(int y) const override
    {
        return frameOf(y).image.row(y % first().image.height());
    }
    std::span<const std::uint8_t> alphaRow(int y) const override
    {
        const FramePixels& frame = frameOf(y);
        if (frame.alpha.empty()) return {};
        const auto w = static_cast<std::size_t>(width());
        return std::span(frame.alpha).subspan(static_cast<std::size_t>(y % first().image.height()) * w, w);
    }

private:
    const FramePixels& first() const { return frames_.front(); }
    const FramePixels& frameOf(int y) const { return frames_[static_cast<std::size_t>(y / first().image.height())]; }

    const std::vector<FramePixels>& frames_;
};

}  // namespace fx::io
