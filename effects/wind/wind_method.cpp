// The Wind method: a pixel darker than the one that started the streak is
// blended from the streak's colour toward its own, fading out over the
// streak's random length.
#include <cstring>

#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"
#include "effects/wind/wind_streaks.h"
#include "framework/pixels/pixel_format.h"
#include "framework/util/vector_clones.h"

// One channel faded from the held value toward the pixel's, by the factors
// of WindPaintStreaks. In 16-bit words, which every compiler spreads over
// vector lanes.
static inline BYTE FadeChannel(WORD wHeld, WORD wPixel, WORD wKeep, WORD wTake)
{
    WORD wKept = (WORD)((DWORD)wHeld * wKeep >> 16);
    WORD wTaken = (WORD)((DWORD)wPixel * wTake >> 16);
    return (BYTE)(wTake == 0 ? wHeld : (WORD)(wKept + wTaken));
}

// One loop a format over the whole row, for the compiler to vectorize.
FX_VECTOR_CLONES static void FadeRgbRow(BYTE* lpRow, const BYTE* lpSource, WindStreakRows rows,
                                        size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i)
        for (size_t k = 0; k < 3; ++k)
            lpRow[3 * i + k] = FadeChannel(rows.lpHeld[3 * i + k], lpSource[3 * i + k], rows.lpwKeep[i], rows.lpwTake[i]);
}

FX_VECTOR_CLONES static void FadeGreyRow(BYTE* lpRow, const BYTE* lpSource, WindStreakRows rows,
                                         size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i)
        lpRow[i] = FadeChannel(rows.lpHeld[i], lpSource[i], rows.lpwKeep[i], rows.lpwTake[i]);
}

FX_VECTOR_CLONES static void Fade555Row(BYTE* lpRow, const BYTE* lpSource, WindStreakRows rows,
                                        size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i) {
        WORD wHeld, wPixel;
        memcpy(&wHeld, rows.lpHeld + 2 * i, 2);
        memcpy(&wPixel, lpSource + 2 * i, 2);
        WORD wKeep = rows.lpwKeep[i], wTake = rows.lpwTake[i];
        WORD w = 0;
        for (unsigned k = 0; k < 3; ++k) {
            WORD h = Expand5To8Of((wHeld >> (5 * k)) & 31), p = Expand5To8Of((wPixel >> (5 * k)) & 31);
            w = (WORD)(w | (FadeChannel(h, p, wKeep, wTake) >> 3) << (5 * k));
        }
        memcpy(lpRow + 2 * i, &w, 2);
    }
}

static void WindRowWind(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    if (cPixels == 0) return;
    LONG lScan = WindScanStep();
    WindStreakRows rows = WindPaintStreaks(lpSource, cPixels, nBytesPerPixel, lScan, 1);
    if (nBytesPerPixel == FX_BPP_RGB)
        FadeRgbRow(lpRow, lpSource, rows, cPixels);
    else if (nBytesPerPixel == FX_BPP_GREY)
        FadeGreyRow(lpRow, lpSource, rows, cPixels);
    else
        Fade555Row(lpRow, lpSource, rows, cPixels);
}

INT WindMethodWind(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowWind);
}
