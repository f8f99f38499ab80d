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

// A method's work on row y: fills lpRow, the host's row buffer, with the
// pixels of columns nLeft to nRight, reading the source row through the
// pixel cache (the source image is selected).
typedef void (*WindRowProc)(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow);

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

// Where column x goes in the row buffer; native width, as a row of 32767
// three-byte pixels exceeds 16 bits.
inline BYTE* WindRowPixel(BYTE* lpRow, INT nLeft, LONG x, INT nBytesPerPixel)
{
    return lpRow + (size_t)(x - nLeft) * (size_t)nBytesPerPixel;
}

// The source row y when the cache holds it, or NULL: the row frame's first
// read has made the cache fetch it, so a method may read the row straight
// from there, counting the reads as the cache would.
inline const BYTE* WindHeldRow(INT y)
{
    return nCacheRow == y ? lpCacheRow : nullptr;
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
