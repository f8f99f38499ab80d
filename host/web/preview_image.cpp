/*
 * Shrinks an image by box averaging. fitWithin scales both sides by one factor, maps each output
 * pixel back to a block of source pixels and stores the rounded mean of each channel. Rgb555
 * pixels are unpacked by channels555 before summing and packed again by store555, while other
 * formats are averaged byte by byte.
 */
#include "host/web/preview_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace fx::web {
namespace {

// 15-bit words as three 5-bit channels and back.
std::array<int, 3> channels555(const std::uint8_t* p)
{
    // The low byte comes first and bit 15 is dropped: bytes 0x1F 0x7C make 0x7C1F, which gives
    // {31, 0, 31}.
    const int w = p[0] | (p[1] << 8);
    return {w & 31, (w >> 5) & 31, (w >> 10) & 31};
}

// Each channel must be within 0..31, since nothing is masked here and a larger value would spill
// into its neighbour. Means of 5-bit values keep that range.
void store555(std::uint8_t* p, const std::array<int, 3>& c)
{
    const int w = c[0] | (c[1] << 5) | (c[2] << 10);
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

}  // namespace

Image fitWithin(const Image& source, int maxSide)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= maxSide && h <= maxSide) return source;
    // The longer side sets the scale: 10 by 4 with maxSide 4 gives 0.4, so 4 by 1 after
    // truncation. The lower bound of 1 keeps a very thin image from losing a side.
    const double scale = static_cast<double>(maxSide) / std::max(w, h);
    const int outW = std::max(1, static_cast<int>(w * scale));
    const int outH = std::max(1, static_cast<int>(h * scale));
    Image out(outW, outH, source.format());
    // An Rgb555 pixel has three channels in two bytes, so its byte count cannot serve as the
    // channel count.
    const int channels = source.format() == PixelFormat::Rgb555 ? 3 : source.bytesPerPixel();
    for (int y = 0; y < outH; ++y) {
        // Blocks meet without gap or overlap, because one ends where the next begins: 10 columns
        // into 4 start at 0, 2, 5 and 7. The product is taken in long long, as two large sides can
        // overflow int.
        const int y0 = static_cast<int>(static_cast<long long>(y) * h / outH);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * h / outH));
        for (int x = 0; x < outW; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * w / outW);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * w / outW));
            std::array<long long, 3> sum{};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = source.pixel(sx, sy);
                    if (source.format() == PixelFormat::Rgb555) {
                        const auto c = channels555(p);
                        for (int i = 0; i < 3; ++i) sum[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
                    } else {
                        for (int i = 0; i < channels; ++i) sum[static_cast<std::size_t>(i)] += p[i];
                    }
                }
            // At least one row and one column are in the block, so n is never zero. Adding n / 2
            // rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
            const long long n = static_cast<long long>(x1 - x0) * (y1 - y0);
            std::array<int, 3> mean{};
            for (int i = 0; i < channels; ++i)
                mean[static_cast<std::size_t>(i)] = static_cast<int>((sum[static_cast<std::size_t>(i)] + n / 2) / n);
            std::uint8_t* q = out.pixel(x, y);
            if (source.format() == PixelFormat::Rgb555) {
                store555(q, mean);
            } else {
                for (int i = 0; i < channels; ++i) q[i] = static_cast<std::uint8_t>(mean[static_cast<std::size_t>(i)]);
            }
        }
    }
    return out;
}

}  // namespace fx::web
