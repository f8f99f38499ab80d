#include "host/io/metadata.h"

#include <algorithm>
#include <array>

namespace fx::io {

bool iccProfileFits(std::span<const std::uint8_t> profile, int channels)
{
    // The header is 128 bytes; its first word is the profile's size and
    // bytes 16-19 name the data colour space.
    constexpr std::size_t kHeaderSize = 128;
    if (profile.size() < kHeaderSize) return false;
    constexpr std::array<std::uint8_t, 4> kRgb{'R', 'G', 'B', ' '};
    constexpr std::array<std::uint8_t, 4> kGrey{'G', 'R', 'A', 'Y'};
    const auto space = profile.subspan(16, 4);
    if (channels == 1) return std::ranges::equal(space, kGrey);
    if (channels == 3) return std::ranges::equal(space, kRgb);
    return false;
}

}  // namespace fx::io
