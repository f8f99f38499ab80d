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

// Whether a PNM header names a positive width and height that a C int holds.
// libvips reads a header without them as a 1 x 1 image instead of failing,
// and wraps larger numbers. When `head` is
// only the start of the file, a header that runs past it (long comments) is
// given the benefit of the doubt.
bool pnmHeaderHasSize(std::span<const unsigned char> head, bool headIsWholeFile);

// Whether the first bytes start a PFM (float PNM, "Pf" grey or "PF" colour).
bool isPfm(std::span<const unsigned char> head);

// Whether a binary PNM (P4, P5, P6) of `fileSize` bytes, header included,
// has at least as many bytes as the pixels its header gives: `height` rows
// of `width` pixels of `bands` samples of `sampleBytes` each, or for P4 of
// one bit each, rows padded to a byte. libvips would allocate for them
// before finding them missing. Any other file passes.
bool pnmHoldsItsPixels(std::span<const unsigned char> head, std::uint64_t fileSize, std::uint64_t width,
                       std::uint64_t height, std::uint64_t bands, std::uint64_t sampleBytes);

}  // namespace fx::io
