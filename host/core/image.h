// An image in one of the host's three pixel formats, held in one buffer of
// tightly packed rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/core/zeroed_allocator.h"

namespace fx {

// Keeps pixels row after row with no padding, so an address follows from position, width and
// format alone. Each enumerator's value is its pixel size in bytes, and the buffer size, stride
// and offsets all rest on that. A new format must keep to it.
enum class PixelFormat : int { Grey = 1, Rgb555 = 2, Rgb = 3 };

constexpr int bytesPerPixel(PixelFormat format)
{
    return static_cast<int>(format);
}

class Image {
public:
    Image() = default;
    // The buffer starts zeroed. Sizes must not be negative: the casts would wrap them to huge
    // values.
    Image(int width, int height, PixelFormat format)
        : width_(width), height_(height), format_(format),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                  static_cast<std::size_t>(fx::bytesPerPixel(format)))
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int bytesPerPixel() const { return fx::bytesPerPixel(format_); }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel()); }

    std::span<std::uint8_t> row(int y) { return {pixels_.data() + static_cast<std::size_t>(y) * stride(), stride()}; }
    std::span<const std::uint8_t> row(int y) const
    {
        return {pixels_.data() + static_cast<std::size_t>(y) * stride(), stride()};
    }
    // In a 5-wide Rgb image the stride is 15, so pixel (2, 1) starts at byte 15 + 2 * 3 = 21. Both
    // coordinates must lie inside the image.
    std::uint8_t* pixel(int x, int y) { return row(y).data() + static_cast<std::size_t>(x) * bytesPerPixel(); }
    const std::uint8_t* pixel(int x, int y) const
    {
        return row(y).data() + static_cast<std::size_t>(x) * bytesPerPixel();
    }

    // Makes the memory of rows top..top+count-1 ready for writing in one
    // call, ahead of the writes: cheaper than the fault a page that the
    // writes would take. Pages shared with rows outside are left as they are.
    void prepareRowsForWriting(int top, int count);

    std::span<std::uint8_t> bytes() { return pixels_; }
    std::span<const std::uint8_t> bytes() const { return pixels_; }

    // Compares size and format too, so equal bytes in another shape differ.
    bool operator==(const Image&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Rgb;
    // Zero, untouched until written.
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels_;
};

}  // namespace fx
