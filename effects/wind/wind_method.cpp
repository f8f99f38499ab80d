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

// The row read straight from the held source row; inlined once per format,
// so the format test leaves the pixel loop.
static inline __attribute__((always_inline)) void WindWindHeldRow(const BYTE* lpSource, BYTE* lpRow, size_t cPixels,
                                                                  INT nBytesPerPixel)
{
    WindStreak streak = {};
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
            WindBlend(&streak, abPixel, abOut);
            StorePixelChannels(lpOut, nBytesPerPixel, abOut[0], abOut[1], abOut[2]);
            WindAdvanceStreak(&streak);
        } else {
            WindStartStreak(&streak, abPixel, bLight);
            StorePixelChannels(lpOut, nBytesPerPixel, abPixel[0], abPixel[1], abPixel[2]);
        }
    }
}

static void WindRowWind(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow)
{
    const BYTE* lpHeld = WindHeldRow(y);
    if (lpHeld != nullptr) {
        size_t cPixels = (size_t)((LONG)nRight - nLeft + 1);
        dwCacheCalls += (DWORD)cPixels;
        if (nBytesPerPixel == FX_BPP_RGB)
            WindWindHeldRow(lpHeld, lpRow, cPixels, FX_BPP_RGB);
        else if (nBytesPerPixel == FX_BPP_GREY)
            WindWindHeldRow(lpHeld, lpRow, cPixels, FX_BPP_GREY);
        else
            WindWindHeldRow(lpHeld, lpRow, cPixels, FX_BPP_RGB555);
        return;
    }
    // Zeroed, though a streak is read only once one has started: GCC at -O3 cannot tell.
    WindStreak streak = {};
    streak.fRestart = 1;
    LONG lStep;
    LONG x = WindScanStart(nLeft, nRight, &lStep);
    for (LONG i = nLeft; i <= nRight; ++i, x += lStep) {
        BYTE abPixel[3];
        if (Cache_Get_RGB((INT)x, y, abPixel) == 0) continue;
        BYTE bLight = GreyOfChannels(abPixel[0], abPixel[1], abPixel[2]);
        BYTE* lpOut = WindRowPixel(lpRow, nLeft, x, nBytesPerPixel);
        if (!streak.fRestart && bLight < streak.bHeldLight) {
            BYTE abOut[3];
            WindBlend(&streak, abPixel, abOut);
            StorePixelChannels(lpOut, nBytesPerPixel, abOut[0], abOut[1], abOut[2]);
            WindAdvanceStreak(&streak);
        } else {
            WindStartStreak(&streak, abPixel, bLight);
            StorePixelChannels(lpOut, nBytesPerPixel, abPixel[0], abPixel[1], abPixel[2]);
        }
    }
}

INT WindMethodWind(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowWind);
}
