// The Blast method: every pixel darker than the one that started the streak
// takes the streak's colour, for the streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

// The row read straight from the held source row; inlined once per format,
// so the format test leaves the pixel loop.
static inline __attribute__((always_inline)) void WindBlastHeldRow(const BYTE* lpSource, BYTE* lpRow, size_t cPixels,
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
            StorePixelChannels(lpOut, nBytesPerPixel, streak.abHeld[0], streak.abHeld[1], streak.abHeld[2]);
            WindAdvanceStreak(&streak);
        } else {
            WindStartStreak(&streak, abPixel, bLight);
            StorePixelChannels(lpOut, nBytesPerPixel, abPixel[0], abPixel[1], abPixel[2]);
        }
    }
}

static void WindRowBlast(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow)
{
    const BYTE* lpHeld = WindHeldRow(y);
    if (lpHeld != nullptr) {
        size_t cPixels = (size_t)((LONG)nRight - nLeft + 1);
        dwCacheCalls += (DWORD)cPixels;
        if (nBytesPerPixel == FX_BPP_RGB)
            WindBlastHeldRow(lpHeld, lpRow, cPixels, FX_BPP_RGB);
        else if (nBytesPerPixel == FX_BPP_GREY)
            WindBlastHeldRow(lpHeld, lpRow, cPixels, FX_BPP_GREY);
        else
            WindBlastHeldRow(lpHeld, lpRow, cPixels, FX_BPP_RGB555);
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
            StorePixelChannels(lpOut, nBytesPerPixel, streak.abHeld[0], streak.abHeld[1], streak.abHeld[2]);
            WindAdvanceStreak(&streak);
        } else {
            WindStartStreak(&streak, abPixel, bLight);
            StorePixelChannels(lpOut, nBytesPerPixel, abPixel[0], abPixel[1], abPixel[2]);
        }
    }
}

INT WindMethodBlast(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowBlast);
}
