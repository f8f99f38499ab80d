// The Blast method: every pixel darker than the one that started the streak
// takes the streak's colour, for the streak's random length.
#include <cstring>

#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"
#include "effects/wind/wind_streaks.h"

static void WindRowBlast(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    if (cPixels == 0) return;
    LONG lScan = WindScanStep();
    WindStreakRows rows = WindPaintStreaks(lpSource, cPixels, nBytesPerPixel, lScan, 0);
    memcpy(lpRow, rows.lpHeld, cPixels * (size_t)nBytesPerPixel);
}

INT WindMethodBlast(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowBlast);
}
