// The Wind method: a pixel darker than the one that started the streak is
// blended from the streak's colour toward its own, fading out over the
// streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

// A darker pixel of a streak: the held colour faded toward the pixel's own.
// Every term is non-negative (acc stays below 1000 here), so the unsigned
// quotients are the truncated signed ones.
static inline void WindBlend(const WindStreak* lpStreak, const BYTE* lpabPixel, BYTE* lpabOut)
{
    DWORD dwAcc = (DWORD)lpStreak->lAcc;
    DWORD dwKeep = 1000 - dwAcc;
    for (INT k = 0; k < 3; ++k) {
        DWORD dwValue = lpStreak->abHeld[k] * dwKeep / 1000 + lpabPixel[k] * dwAcc / 1000;
        lpabOut[k] = (BYTE)(dwValue > 255 ? 255 : dwValue);
    }
}

static void WindRowWind(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    WindStreakRow(lpSource, lpRow, cPixels, nBytesPerPixel, WindBlend);
}

INT WindMethodWind(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowWind);
}
