#include "host/io/header_checks.h"

namespace fx::io {

bool bmpHasAlpha(std::span<const unsigned char> head)
{
    constexpr std::size_t kBitCountOffset = 28;
    if (head.size() < kBitCountOffset + 2) return true;
    const unsigned bitCount = head[kBitCountOffset] | (head[kBitCountOffset + 1] << 8);
    return bitCount == 32;
}

}  // namespace fx::io
