// Row conversions between interleaved 8-bit samples as files hold them and
// the host's pixel formats. Pure functions over spans; no libvips here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/core/image.h"

namespace fx::io {

// Splits one row of interleaved 8-bit samples into a row of `format` and,
// when the source has alpha, the alpha row. srcBands is 1 (grey), 2 (grey,
// alpha), 3 (RGB) or 4 (RGB, alpha); alpha is the last band. The width is
// alphaRow.size() when there is alpha, else dstRow.size() / bytes per pixel.
//   grey -> RGB: copied to all three channels
//   RGB  -> grey: (max + min) / 2
//   any  -> RGB555: c >> 3 per channel, little-endian words, bit 15 zero
void decodeRow(std::span<const std::uint8_t> src, int srcBands, PixelFormat format, std::span<std::uint8_t> dstRow,
               std::span<std::uint8_t> alphaRow);

// A sample of maximum value `maxValue` (1..65535) reduced to 8 bits by
// rounding, (min(v, max) * 255 + max / 2) / max: 65535 -> 255, 32896 -> 128.
constexpr std::uint8_t reduceSample(std::uint32_t value, std::uint32_t maxValue)
{
    const std::uint32_t v = value < maxValue ? value : maxValue;
    return static_cast<std::uint8_t>((v * 255 + maxValue / 2) / maxValue);
}

// 15-bit words to RGB bytes through Expand5To8 (8 * v, 31 -> 255).
void expand555Row(std::span<const std::uint8_t> words, std::span<std::uint8_t> rgb);

}  // namespace fx::io
