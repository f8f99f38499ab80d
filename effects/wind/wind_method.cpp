// The Wind method: a pixel darker than the one that started the streak is
// blended from the streak's colour toward its own, fading out over the
// streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

static void WindRowWind(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow)
{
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
            // Every term is non-negative (acc stays below 1000 here), so the
            // unsigned quotients are the truncated signed ones.
            DWORD dwAcc = (DWORD)streak.lAcc;
            DWORD dwKeep = 1000 - dwAcc;
            BYTE abOut[3];
            for (INT k = 0; k < 3; ++k) {
                DWORD dwValue = streak.abHeld[k] * dwKeep / 1000 + abPixel[k] * dwAcc / 1000;
                abOut[k] = (BYTE)(dwValue > 255 ? 255 : dwValue);
            }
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
