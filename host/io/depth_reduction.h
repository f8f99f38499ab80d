// Samples deeper than 8 bits brought down to 8, as libvips decoded them.
#pragma once

#include <string>

#include <vips/vips8>

namespace fx::io {

// The largest value a sample of `image` stands for: a binary PNM's stated
// maximum (libvips gives its values unscaled), else the format's own range.
int sampleMaximum(const vips::VImage& image);

// What the samples of `image` are when deeper than 8 bits, for a message:
// "16-bit", "32-bit" or "floating-point"; "" for 8-bit ones.
std::string deeperSamples(const vips::VImage& image);

// `image` with 8-bit samples:
//   8 and 16 bits: by rounding from `maximum`, (v * 255 + maximum / 2) / maximum
//     (so 8-bit samples of maximum 255 stay as they are)
//   32-bit integers: by dropping the low bits; signed ones clipped at 0
//   float: times 255, rounded, clipped to 0..255 (the nominal range 0..1)
// Throws Error naming `shown` for complex samples.
vips::VImage toEightBits(const vips::VImage& image, int maximum, const std::string& shown);

}  // namespace fx::io
