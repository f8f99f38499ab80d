// Checks on a file's first bytes (and its size) that libvips's loaders leave
// undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fx::io {

// Enough of a file's start for these checks.
inline constexpr std::size_t kHeadBytes = 1024;

// A BMP's bit count (offset 28) says whether it really has alpha: only
// 32-bit ones do. The ImageMagick loader adds an alpha band to every BMP.
bool bmpHasAlpha(std::span<const unsigned char> head);

}  // namespace fx::io
