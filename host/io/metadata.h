// Metadata carried from an input file to the output: the ICC profile and
// the EXIF and XMP blocks, held as plain bytes, and the orientation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fx::io {

struct Metadata {
    std::vector<std::uint8_t> icc;
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> xmp;
    // The EXIF orientation (1..8) the output is given; 0: none to set.
    int orientation = 0;

    bool empty() const { return icc.empty() && exif.empty() && xmp.empty(); }
};

// Whether an ICC profile describes images of `channels` colour channels
// (1: its data colour space is GRAY, 3: RGB). A profile that does not match
// the output (a CMYK profile after conversion to sRGB, an RGB profile on a
// grey result) would make viewers misread the pixels, so it is not carried.
bool iccProfileFits(std::span<const std::uint8_t> profile, int channels);

}  // namespace fx::io
