// The picture every benchmark and the side-by-side comparison work on: the
// sample photograph scaled to a square, with a fine deterministic grain so
// that neighbouring pixels differ as in a photograph at that size.
#pragma once

#include <filesystem>

#include "host/core/image.h"

namespace fx::bench {

// `side` x `side` RGB; the same bytes on every run and machine for the same
// sample and libvips.
Image photograph(const std::filesystem::path& sample, int side);

// The host's conversion of an RGB image: 15-bit by c >> 3, grey by
// (max + min) / 2.
Image inFormat(const Image& rgb, PixelFormat format);

// A binary PPM (P6) of an RGB image.
void writePpm(const Image& rgb, const std::filesystem::path& file);

}  // namespace fx::bench
