// Small images for the Wind tests, written and read pixel by pixel in each
// format's own encoding: a grey byte, a 15-bit word or 0xRRGGBB.
#pragma once

#include <cstdint>
#include <functional>

#include "host/core/image.h"

namespace fx::testing {

// A pixel in the image's own encoding.
using Native = std::uint32_t;

inline void setNative(Image& image, int x, int y, Native v)
{
    std::uint8_t* p = image.pixel(x, y);
    switch (image.format()) {
    case PixelFormat::Grey: p[0] = static_cast<std::uint8_t>(v); break;
    case PixelFormat::Rgb555:
        p[0] = static_cast<std::uint8_t>(v & 0xFF);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        break;
    case PixelFormat::Rgb:
        p[0] = static_cast<std::uint8_t>(v >> 16);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v);
        break;
    }
}

inline Native nativeAt(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    switch (image.format()) {
    case PixelFormat::Grey: return p[0];
    case PixelFormat::Rgb555: return static_cast<Native>(p[0] | (p[1] << 8));
    case PixelFormat::Rgb: return static_cast<Native>((p[0] << 16) | (p[1] << 8) | p[2]);
    }
    return 0;
}

inline Image makeImage(PixelFormat format, int width, int height, const std::function<Native(int x, int y)>& pixel)
{
    Image image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) setNative(image, x, y, pixel(x, y));
    return image;
}

// The same grey level v in every channel, encoded: grey v; 15-bit the top
// five bits of v in each field; 24-bit v three times.
inline Native greyLevel(PixelFormat format, int v)
{
    const auto u = static_cast<Native>(v);
    switch (format) {
    case PixelFormat::Grey: return u;
    case PixelFormat::Rgb555: return (u >> 3) * 0x0421u;
    case PixelFormat::Rgb: return u * 0x010101u;
    }
    return 0;
}

inline const char* formatName(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey: return "grey";
    case PixelFormat::Rgb555: return "rgb555";
    case PixelFormat::Rgb: return "rgb";
    }
    return "?";
}

}  // namespace fx::testing
