// Stucco's plane shading of 24-bit and grey rows sixteen pixels at a time,
// on x86-64 processors with SSSE3: every rule of ShadeByPlane worked out
// for every pixel in byte and 16-bit lanes and the plane value picking one.
// A pixel with relief is left as it is, for the rules one by one.
#pragma once

#include <cstddef>

#include "platform/win16/win16.h"

// Sets the blocks up for a pass's crack divisor and lift factors; 0 when
// they cannot shade (no SSSE3, or a divisor the 16-bit quotient does not
// reproduce), so that every pixel takes the tables.
INT PrepareShadeBlocks(LONG lDivisor, const INT* lpnLiftFactor);
// Shades the first pixels of the row in whole blocks of sixteen and
// returns how many: pixel i of the buffer, which holds the plane row, from
// pixel i of the source, unless lpbHigh[i] or lpbBlack[i] is set.
size_t ShadeRgbBlocks(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh, const BYTE* lpbBlack,
                      size_t cPixels);
size_t ShadeGreyBlocks(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh, const BYTE* lpbBlack,
                       size_t cPixels);
