// The streaks of a Wind or Blast row. Scanned in the wind's direction, a
// pixel starts a streak, with a random step drawn as it starts, and the
// streak runs on over the pixels darker than it until it is spent: after
// ceil(1000 / step) of them. Any other pixel starts the next streak.
//
// A row is worked in passes over whole rows rather than pixel by pixel: its
// lightness, how far each pixel's streak could run, the streaks one after
// another (the only pass whose steps depend on each other), then the rows
// Blast and Wind store, painted streak by streak.
#pragma once

#include <cstddef>

#include "platform/win16/win16.h"

// One streak: its first pixel (a column of the row), how many pixels it
// covers with that one, and its step.
typedef struct tagWindSpan {
    WORD wStart;
    BYTE bLength;
    BYTE bStep;
} WindSpan;

constexpr size_t WIND_ROW_PIXELS_MAX = 32768;  // columns 0 to 32767

// The streaks of the last row that WindFindSpans split, in the scan order.
extern WindSpan aWindSpans[WIND_ROW_PIXELS_MAX];

// Splits the cPixels pixels of lpSource, in the record's format, into
// streaks scanned from the left (lScan +1) or from the right (-1), one
// FxRand draw a streak in that order. Returns how many streaks.
size_t WindFindSpans(const BYTE* lpSource, size_t cPixels, INT nBytesPerPixel, LONG lScan);

// The row with every pixel of the streaks WindFindSpans found in the colour
// that started its streak, stored by the record's format (Blast's row, and
// the colour Wind fades from).
// Returns the row, valid until the next call.
const BYTE* WindPaintHeldRow(const BYTE* lpSource, INT nBytesPerPixel, size_t cSpans, LONG lScan);

// A fade by a thousandths (a even, below 1000) in 16-bit multiplications:
// v * (1000 - a) / 1000 is v * keep >> 16 and v * a / 1000 is v * take >> 16
// for every v from 0 to 255, with keep = WindFadeFactor(500 - a / 2) and
// take = WindFadeFactor(a / 2). No 16-bit factor multiplies by 1, so a fade
// by 0 has the factors 0 and 0 and keeps the held value.
WORD WindFadeFactor(INT t);  // t from 0 to 499

// For every pixel, the factors of its fade from the streak's colour toward
// its own: by 0 for the first two pixels of a streak, then by one step more
// for each pixel. Valid until the next call.
typedef struct tagWindFadeRows {
    const WORD* lpwKeep;
    const WORD* lpwTake;
} WindFadeRows;
WindFadeRows WindPaintFadeRows(size_t cSpans, LONG lScan);
