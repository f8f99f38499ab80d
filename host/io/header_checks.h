// Checks on a file's first bytes (and its size) that libvips's loaders leave
// undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fx::io {

// Enough of a file's start for these checks.
inline constexpr std::size_t kHeadBytes = 1024;

// A BMP's bit count says whether it really has alpha: only 32-bit ones do
// (a header fx cannot read keeps what the loader gives). The ImageMagick
// loader adds an alpha band to every BMP.
bool bmpHasAlpha(std::span<const unsigned char> head);

struct BmpHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;  // as a number of rows (stored top down when the file's is negative)
    unsigned bitCount = 0;
    unsigned compression = 0;  // 1 and 2: run-length coded
};

// What a BMP's header gives (the OS/2 12-byte one or any later one); none
// when the first bytes hold no BMP header. Its loader decodes the whole
// picture before it tells the size, so the limits are checked against this.
std::optional<BmpHeader> bmpHeader(std::span<const unsigned char> head);

}  // namespace fx::io
