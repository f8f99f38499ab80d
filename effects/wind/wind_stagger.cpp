// The Stagger method: every row shifted downwind by its own random 10 to 29
// pixels, the upwind edge pixel repeated where the row runs out.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

static void WindRowStagger(INT y, INT nLeft, INT nRight, INT nBytesPerPixel, BYTE* lpRow)
{
    // One draw per row, before the row's pixels.
    LONG lShift = FxRand() % 20 + 10;
    if (nWindDirection == IDC_DIRECTION_RIGHT) lShift = -lShift;
    // Every read lies on the held row: the row is that row shifted.
    if (WindHeldRow(y) != nullptr) {
        dwCacheCalls += (DWORD)((LONG)nRight - nLeft + 1);
        CacheShiftedHeldRow(lpRow, lShift);
        return;
    }
    // The source column in 32 bits: near column 32767 a 16-bit sum would
    // wrap and pick the wrong edge.
    for (LONG x = nLeft; x <= nRight; ++x) {
        LONG lSource = x + lShift;
        if (lSource < nLeft) lSource = nLeft;
        if (lSource > nRight) lSource = nRight;
        BYTE abPixel[3];
        if (Cache_Get_RGB((INT)lSource, y, abPixel) == 0) continue;
        StorePixelChannels(WindRowPixel(lpRow, nLeft, x, nBytesPerPixel), nBytesPerPixel, abPixel[0], abPixel[1],
                           abPixel[2]);
    }
}

INT WindMethodStagger(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowStagger);
}
