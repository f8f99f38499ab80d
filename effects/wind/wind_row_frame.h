// The row frame the three Wind methods share, and what their row work has in
// common: the scan in the wind's direction and the streak of Wind and Blast.
#pragma once

#include <cstddef>

#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_settings.h"
#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/fx_context.h"
#include "framework/util/random.h"

// A method's work on one row: fills lpRow, the host's row buffer, with the
// cPixels pixels of the region's columns from lpSource, the source row the
// cache holds (the frame's first read made it fetch the row, and the frame
// counts the method's reads as the cache would). lpSource is NULL and
// cPixels 0 for a region without columns.
typedef void (*WindRowProc)(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel);

// The whole run: the host's selection saved and restored on every way out,
// Progress before each row, the row stored with PutRow. 1 when every row
// was stored; 0 when the user cancelled or the host refused a row.
INT RunWindRows(FxContext* lpContext, WindRowProc lpfnRow);

// The columns in the wind's direction, read afresh for every row: left to
// right when it blows to the right, right to left otherwise.
inline LONG WindScanStart(INT nLeft, INT nRight, LONG* lplStep)
{
    if (nWindDirection == IDC_DIRECTION_RIGHT) {
        *lplStep = 1;
        return nLeft;
    }
    *lplStep = -1;
    return nRight;
}

// The streak of Wind and Blast: the colour and lightness of the pixel that
// started it, how far it has faded (lAcc, in thousandths) and by how much
// each pixel fades it (lStep).
typedef struct tagWindStreak {
    BYTE abHeld[3];
    BYTE bHeldLight;
    LONG lAcc;
    LONG lStep;
    INT fRestart;  // set: the next readable pixel starts a new streak
} WindStreak;

// Pixel lpPixel, of lightness bLight, starts a streak with a random step,
// an even number from 20 to 58.
inline void WindStartStreak(WindStreak* lpStreak, const BYTE* lpPixel, BYTE bLight)
{
    lpStreak->fRestart = 0;
    lpStreak->bHeldLight = bLight;
    lpStreak->abHeld[0] = lpPixel[0];
    lpStreak->abHeld[1] = lpPixel[1];
    lpStreak->abHeld[2] = lpPixel[2];
    lpStreak->lAcc = 0;
    lpStreak->lStep = (LONG)(FxRand() % 20 + 10) * 2;
}

// One darker pixel more in the streak: the streak is spent once it has
// faded by 1000 thousandths.
inline void WindAdvanceStreak(WindStreak* lpStreak)
{
    lpStreak->lAcc += lpStreak->lStep;
    if (lpStreak->lAcc >= 1000) lpStreak->fRestart = 1;
}

// What Wind or Blast stores for a pixel darker than the streak's start.
typedef void (*WindDarkerProc)(const WindStreak* lpStreak, const BYTE* lpabPixel, BYTE* lpabOut);

// A row of Wind or Blast for one pixel format, scanned in the wind's
// direction: a darker pixel continues the streak, any other starts one.
inline __attribute__((always_inline)) void WindStreakRowOf(const BYTE* lpSource, BYTE* lpRow, size_t cPixels,
                                                           INT nBytesPerPixel, WindDarkerProc lpfnDarker)
{
    WindStreak streak = {};  // read only once a streak has started: GCC at -O3 cannot tell
    streak.fRestart = 1;
    LONG lStep;
    size_t i = (size_t)(WindScanStart(0, (INT)(cPixels - 1), &lStep));
    for (size_t n = 0; n < cPixels; ++n, i += (size_t)lStep) {
        BYTE abPixel[3];
        ReadPixelChannels(lpSource + i * (size_t)nBytesPerPixel, nBytesPerPixel, abPixel);
        BYTE bLight = GreyOfChannels(abPixel[0], abPixel[1], abPixel[2]);
        BYTE* lpOut = lpRow + i * (size_t)nBytesPerPixel;
        if (!streak.fRestart && bLight < streak.bHeldLight) {
            BYTE abOut[3];
            lpfnDarker(&streak, abPixel, abOut);
            StorePixelChannels(lpOut, nBytesPerPixel, abOut[0], abOut[1], abOut[2]);
            WindAdvanceStreak(&streak);
        } else {
            WindStartStreak(&streak, abPixel, bLight);
            StorePixelChannels(lpOut, nBytesPerPixel, abPixel[0], abPixel[1], abPixel[2]);
        }
    }
}

// The row in the record's format: inlined once per format and method, so
// that neither test is left in the pixel loop.
inline __attribute__((always_inline)) void WindStreakRow(const BYTE* lpSource, BYTE* lpRow, size_t cPixels,
                                                         INT nBytesPerPixel, WindDarkerProc lpfnDarker)
{
    if (nBytesPerPixel == FX_BPP_RGB)
        WindStreakRowOf(lpSource, lpRow, cPixels, FX_BPP_RGB, lpfnDarker);
    else if (nBytesPerPixel == FX_BPP_GREY)
        WindStreakRowOf(lpSource, lpRow, cPixels, FX_BPP_GREY, lpfnDarker);
    else
        WindStreakRowOf(lpSource, lpRow, cPixels, FX_BPP_RGB555, lpfnDarker);
}
