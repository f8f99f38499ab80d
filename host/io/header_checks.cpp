#include "host/io/header_checks.h"

#include <algorithm>
#include <cstdint>

namespace fx::io {

bool bmpHasAlpha(std::span<const unsigned char> head)
{
    constexpr std::size_t kBitCountOffset = 28;
    if (head.size() < kBitCountOffset + 2) return true;
    const unsigned bitCount = head[kBitCountOffset] | (head[kBitCountOffset + 1] << 8);
    return bitCount == 32;
}

bool pnmHeaderHasSize(std::span<const unsigned char> head, bool headIsWholeFile)
{
    std::size_t at = 2;  // past "P1".."P7", "Pf", "PF"
    // Reads one decimal field after whitespace and '#' comments: 1 when it is
    // a positive number a C int holds, 0 when it is missing, zero or larger,
    // -1 when head ends first.
    auto field = [&]() -> int {
        for (;;) {
            if (at >= head.size()) return -1;
            const unsigned char c = head[at];
            if (c == '#') {
                while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at;
            } else {
                break;
            }
        }
        // libvips keeps a size in a C int; a larger number wraps there (a
        // width of 2^32 + 1 would read as 1), so it counts as no size.
        constexpr std::uint64_t kLargest = 0x7FFFFFFF;
        std::uint64_t value = 0;
        const std::size_t start = at;
        while (at < head.size() && head[at] >= '0' && head[at] <= '9') {
            value = std::min<std::uint64_t>(value * 10 + (head[at] - '0'), kLargest + 1);
            ++at;
        }
        if (at == start) return 0;
        if (at >= head.size()) return -1;  // the number may go on
        return value > 0 && value <= kLargest ? 1 : 0;
    };
    if (head.size() < 2 || head[0] != 'P') return true;
    // P7 (PAM) names its size with WIDTH and HEIGHT lines instead.
    if (head[1] == '7') return true;
    const int width = field();
    if (width <= 0) return width < 0 && !headIsWholeFile;
    const int height = field();
    return height > 0 || (height < 0 && !headIsWholeFile);
}

bool isPfm(std::span<const unsigned char> head)
{
    return head.size() >= 2 && head[0] == 'P' && (head[1] == 'f' || head[1] == 'F');
}

bool pnmHoldsItsPixels(std::span<const unsigned char> head, std::uint64_t fileSize, std::uint64_t width,
                       std::uint64_t height, std::uint64_t bands, std::uint64_t sampleBytes)
{
    const bool binary = head.size() >= 2 && head[0] == 'P' && head[1] >= '4' && head[1] <= '6';
    if (!binary) return true;
    const std::uint64_t rowBytes = head[1] == '4' ? (width + 7) / 8 : width * bands * sampleBytes;
    return fileSize >= rowBytes * height;
}

}  // namespace fx::io
