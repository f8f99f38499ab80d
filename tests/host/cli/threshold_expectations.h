// What fx apply threshold --level 50 writes, worked out from the host's
// pixel-format rules and the cut-off at 50 % (128), for the end-to-end tests
// that check its files sample by sample.
#pragma once

#include "tests/host/cli/fx_runner.h"

namespace fxtest {

// Right and bottom exclusive.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The format fx processes in, as --format names it.
enum class Processed { Auto, Rgb, Rgb555, Grey };
// Its word for --format.
const char* formatWord(Processed format);

// The file fx writes for `in` (one or three colour bands, and alpha when
// `in` has two or four bands): the colour converted to the processed format;
// inside `region` each channel at or above 128 becomes 255 and each other 0;
// written back as grey when processed as grey, else as RGB; alpha as it was.
Pixels thresholdedAtHalf(const Pixels& in, Processed format, Box region);

// Every sample equal, the first few that are not reported.
void expectSamePixels(const Pixels& got, const Pixels& want);

}  // namespace fxtest
