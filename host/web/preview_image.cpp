/*
 * Shrinks images by replacing blocks of source pixels with their mean. viewOf cuts an area into
 * squares of a fixed step, fitWithin divides the whole image into proportional blocks, and both
 * leave the averaging to storeMean. alphaViewOf repeats viewOf's geometry and rounding on a plane
 * of single bytes, so a pixel of the view and its alpha come from the same source pixels; a change
 * to one needs the same change in the other.
 */
#include "host/web/preview_image.h"

#include <algorithm>
#include <array>

namespace fx::web {
namespace {

// 15-bit words as three 5-bit channels and back.
std::array<int, 3> channels555(const std::uint8_t* p)
{
    // The low byte comes first and bit 15 is dropped: bytes 1F 7C make 0x7C1F, which gives 31, 0,
    // 31.
    const int w = p[0] | (p[1] << 8);
    return {w & 31, (w >> 5) & 31, (w >> 10) & 31};
}

void store555(std::uint8_t* p, const std::array<int, 3>& c)
{
    // Each channel has to lie in 0..31 or it would spill into its neighbour; a mean of 5-bit
    // values does.
    const int w = c[0] | (c[1] << 5) | (c[2] << 10);
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

// Pixels [x0, x1) x [y0, y1) of `source`, averaged into `out`.
void storeMean(const Image& source, int x0, int x1, int y0, int y1, std::uint8_t* out)
{
    // The middle channel of a 15-bit word straddles both bytes, so words are unpacked before
    // summing. Other formats are averaged byte by byte and may have at most three bytes a pixel,
    // the room in sum and mean.
    const bool words = source.format() == PixelFormat::Rgb555;
    const int channels = words ? 3 : source.bytesPerPixel();
    std::array<long long, 3> sum{};
    for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
            const std::uint8_t* p = source.pixel(sx, sy);
            if (words) {
                const auto c = channels555(p);
                for (std::size_t i = 0; i < 3; ++i) sum[i] += c[i];
            } else {
                for (std::size_t i = 0; i < static_cast<std::size_t>(channels); ++i) sum[i] += p[i];
            }
        }
    const long long n = static_cast<long long>(x1 - x0) * (y1 - y0);
    std::array<int, 3> mean{};
    // Adding n / 2 rounds to the nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3, not 2. The
    // block must hold a pixel, or n is zero.
    for (std::size_t i = 0; i < static_cast<std::size_t>(channels); ++i)
        mean[i] = static_cast<int>((sum[i] + n / 2) / n);
    if (words) {
        store555(out, mean);
    } else {
        for (std::size_t i = 0; i < static_cast<std::size_t>(channels); ++i)
            out[i] = static_cast<std::uint8_t>(mean[i]);
    }
}

}  // namespace

Image viewOf(const Image& source, const ViewArea& area)
{
    Image out(area.viewWidth(), area.viewHeight(), source.format());
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    for (int vy = 0; vy < out.height(); ++vy) {
        const int y0 = area.y + vy * area.step;
        // A block of one pixel is its own mean, so whole rows are copied instead.
        if (area.step == 1) {
            const auto row =
                source.row(y0).subspan(static_cast<std::size_t>(area.x) * out.bytesPerPixel(), out.stride());
            std::ranges::copy(row, out.row(vy).begin());
            continue;
        }
        for (int vx = 0; vx < out.width(); ++vx) {
            const int x0 = area.x + vx * area.step;
            // The last block is clipped to the area: a width of 10 at step 4 makes 3 columns, the
            // third covering only offsets 8 and 9.
            storeMean(source, x0, std::min(x0 + area.step, right), y0, std::min(y0 + area.step, bottom),
                      out.pixel(vx, vy));
        }
    }
    return out;
}

std::vector<std::uint8_t> alphaViewOf(std::span<const std::uint8_t> alpha, int imageWidth, const ViewArea& area)
{
    // No alpha plane: `at` below would have nothing to index.
    if (alpha.empty()) return {};
    const int w = area.viewWidth();
    const int h = area.viewHeight();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto at = [&](int x, int y) {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(imageWidth) + static_cast<std::size_t>(x)];
    };
    for (int vy = 0; vy < h; ++vy)
        for (int vx = 0; vx < w; ++vx) {
            const int x0 = area.x + vx * area.step;
            const int y0 = area.y + vy * area.step;
            const int x1 = std::min(x0 + area.step, area.x + area.width);
            const int y1 = std::min(y0 + area.step, area.y + area.height);
            long long sum = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) sum += at(sx, sy);
            const long long n = static_cast<long long>(x1 - x0) * (y1 - y0);
            out[static_cast<std::size_t>(vy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(vx)] =
                static_cast<std::uint8_t>((sum + n / 2) / n);
        }
    return out;
}

Image fitWithin(const Image& source, int maxSide)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= maxSide && h <= maxSide) return source;
    const double scale = static_cast<double>(maxSide) / std::max(w, h);
    // The casts round down, so a thin image could lose a side: 1024 x 3 within 128 scales to 128 x
    // 0.375, which is raised to 128 x 1.
    const int outW = std::max(1, static_cast<int>(w * scale));
    const int outH = std::max(1, static_cast<int>(h * scale));
    Image out(outW, outH, source.format());
    for (int y = 0; y < outH; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * h / outH);
        // Each block ends where the next begins, so no row is skipped or counted twice: 10 rows
        // into 4 split at 0, 2, 5, 7, 10. The lower bound of y0 + 1 keeps a block from being
        // empty, and the 64-bit product from overflowing.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * h / outH));
        for (int x = 0; x < outW; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * w / outW);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * w / outW));
            storeMean(source, x0, x1, y0, y1, out.pixel(x, y));
        }
    }
    return out;
}

}  // namespace fx::web
