// The plain (text) PNM formats, P1 to P3, read by fx itself: libvips reads a
// missing or garbled value as 0, and digits written without spaces in a P1
// file as one number, so a damaged file would give a picture with black in it.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace fx::io {

struct PlainPnm {
    int width = 0;
    int height = 0;
    int bands = 0;                      // 1 for P1 and P2, 3 for P3
    std::vector<std::uint8_t> samples;  // interleaved, reduced to 8 bits from the file's maximum
};

// Reads a whole plain PNM whose header gives `width` x `height`, as checked
// before. P1's 1 is black (0), its 0 white (255); a P2 or P3 value v of
// maximum M becomes (min(v, M) * 255 + M / 2) / M. Comments may stand
// wherever white space may. The samples are stored as they are read, so a
// file that ends early has touched no more memory than it held. Throws Error
// whose text says what is wrong ("the file ends after 6 of 8 values"); the
// caller names the file.
PlainPnm readPlainPnm(std::istream& in, int width, int height);

}  // namespace fx::io
