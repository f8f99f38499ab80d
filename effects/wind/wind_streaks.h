// The streaks of a Wind or Blast row. Scanned in the wind's direction, a
// pixel starts a streak, with a random step drawn as it starts, and the
// streak runs on over the pixels darker than it until it is spent: after
// ceil(1000 / step) of them. Any other pixel starts the next streak.
//
// A row is worked in passes over whole rows rather than pixel by pixel: its
// lightness, how far each pixel's streak could run, then the streaks one
// after another (the only pass whose steps depend on each other), each
// painted into the rows Blast and Wind are made from as it is found.
#pragma once

#include <cstddef>

#include "platform/win16/win16.h"

// What a Wind or Blast row is made from, valid until the next call: every
// pixel of a streak in the colour that started it, stored by the record's
// format (Blast's row, and the colour Wind fades from), and the factors of
// each pixel's fade from that colour toward its own (WindFadeFactor): by 0
// for the first two pixels of a streak, then by one step more a pixel.
typedef struct tagWindStreakRows {
    const BYTE* lpHeld;
    const WORD* lpwKeep;
    const WORD* lpwTake;
} WindStreakRows;

// Splits the cPixels pixels of lpSource, in the record's format, into
// streaks scanned from the left (lScan +1) or from the right (-1), one
// FxRand draw a streak in that order, and paints the held row and, with
// fFade, the fade factors.
WindStreakRows WindPaintStreaks(const BYTE* lpSource, size_t cPixels, INT nBytesPerPixel, LONG lScan, INT fFade);

// A fade by a thousandths (a even, below 1000) in 16-bit multiplications:
// v * (1000 - a) / 1000 is v * keep >> 16 and v * a / 1000 is v * take >> 16
// for every v from 0 to 255, with keep = WindFadeFactor(500 - a / 2) and
// take = WindFadeFactor(a / 2). No 16-bit factor multiplies by 1, so a fade
// by 0 has the factors 0 and 0 and keeps the held value.
WORD WindFadeFactor(INT t);  // t from 0 to 499
