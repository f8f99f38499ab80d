/*
 * Converts one row at a time between file samples and host pixels, in buffers the caller owns.
 * decodeRow copies rows that already match; for the others two nested switches, on band count and
 * then on format, pick a decodeRowAs instance, so the pixel loop itself makes no run-time choice
 * of layout. expand555Row goes the other way for 15-bit words and shares nothing with that path.
 */
#include "host/io/pixel_conversion.h"

#include <cassert>
#include <cstring>

#include "framework/pixels/pixel_format.h"

namespace fx::io {

namespace {

template <int SrcBands, PixelFormat Format>
void decodeRowAs(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* alpha, std::size_t width)
{
    constexpr bool kHasAlpha = SrcBands == 2 || SrcBands == 4;
    constexpr bool kGreySource = SrcBands <= 2;
    for (std::size_t x = 0; x < width; ++x, src += SrcBands) {
        const std::uint8_t c0 = src[0];
        // In a grey source src[1] is the alpha or the next pixel, and past the row's end at the
        // last pixel of a one-band row, so the grey sample is repeated instead.
        const std::uint8_t c1 = kGreySource ? src[0] : src[1];
        const std::uint8_t c2 = kGreySource ? src[0] : src[2];
        if constexpr (Format == PixelFormat::Rgb) {
            *dst++ = c0;
            *dst++ = c1;
            *dst++ = c2;
        } else if constexpr (Format == PixelFormat::Grey) {
            *dst++ = kGreySource ? c0 : GreyOfChannels(c0, c1, c2);
        } else {
            WriteWordLE(dst, Pack555(c0, c1, c2));
            dst += 2;
        }
        // Alpha is src[1] of two bands or src[3] of four; otherwise the pointer is not touched and
        // may be null.
        if constexpr (kHasAlpha) *alpha++ = src[SrcBands - 1];
    }
}

template <int SrcBands>
void decodeRowFrom(const std::uint8_t* src, PixelFormat format, std::uint8_t* dst, std::uint8_t* alpha,
                   std::size_t width)
{
    switch (format) {
    case PixelFormat::Rgb: decodeRowAs<SrcBands, PixelFormat::Rgb>(src, dst, alpha, width); break;
    case PixelFormat::Rgb555: decodeRowAs<SrcBands, PixelFormat::Rgb555>(src, dst, alpha, width); break;
    case PixelFormat::Grey: decodeRowAs<SrcBands, PixelFormat::Grey>(src, dst, alpha, width); break;
    }
}

}  // namespace

void decodeRow(std::span<const std::uint8_t> src, int srcBands, PixelFormat format, std::span<std::uint8_t> dstRow,
               std::span<std::uint8_t> alphaRow)
{
    const bool hasAlpha = srcBands == 2 || srcBands == 4;
    // The width comes from dstRow, with or without alpha; src and alphaRow may be longer but not
    // shorter. Builds without asserts do not check this, so the caller must keep to it.
    const std::size_t width = dstRow.size() / static_cast<std::size_t>(bytesPerPixel(format));
    assert(srcBands >= 1 && srcBands <= 4);
    assert(src.size() >= width * static_cast<std::size_t>(srcBands));
    assert(!hasAlpha || alphaRow.size() >= width);
    // Samples already in the host's layout are one block.
    if ((srcBands == 3 && format == PixelFormat::Rgb) || (srcBands == 1 && format == PixelFormat::Grey)) {
        // Neither of these layouts has alpha, so returning here leaves no alpha row unfilled.
        std::memcpy(dstRow.data(), src.data(), width * static_cast<std::size_t>(srcBands));
        return;
    }
    std::uint8_t* alpha = hasAlpha ? alphaRow.data() : nullptr;
    switch (srcBands) {
    case 1: decodeRowFrom<1>(src.data(), format, dstRow.data(), alpha, width); break;
    case 2: decodeRowFrom<2>(src.data(), format, dstRow.data(), alpha, width); break;
    case 3: decodeRowFrom<3>(src.data(), format, dstRow.data(), alpha, width); break;
    default: decodeRowFrom<4>(src.data(), format, dstRow.data(), alpha, width); break;
    }
}

void expand555Row(std::span<const std::uint8_t> words, std::span<std::uint8_t> rgb)
{
    // An odd last byte is dropped by the division.
    const std::size_t width = words.size() / 2;
    assert(rgb.size() >= width * 3);
    const std::uint8_t* src = words.data();
    std::uint8_t* dst = rgb.data();
    for (std::size_t x = 0; x < width; ++x, src += 2) {
        // The first output byte comes from the low five bits: word 0x001F gives 255, 0, 0. Bit 15
        // is ignored.
        const WORD w = ReadWordLE(src);
        *dst++ = Expand5To8[w & 31];
        *dst++ = Expand5To8[(w >> 5) & 31];
        *dst++ = Expand5To8[(w >> 10) & 31];
    }
}

}  // namespace fx::io
