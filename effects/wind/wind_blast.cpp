// The Blast method: every pixel darker than the one that started the streak
// takes the streak's colour, for the streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

static void WindRowBlast(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow)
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
