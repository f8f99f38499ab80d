// The Wind row frame: a method's row work on the source row the cache holds,
// in the framework's row loop (selection, progress and cancel, the stores).
#include "effects/wind/wind_row_frame.h"

#include "framework/plugin/row_driver.h"

static WindRowProc lpfnWindRow;

// A row the host gives no pixels for cannot be read at all: storing the
// buffer would store what it held from the row before, so the row is left
// as the result image holds it.
static INT WindRowOfRegion(FxContext* lpContext, LONG y, BYTE* lpRow)
{
    INT nLeft = lpContext->rcRegion.left;
    INT nRight = lpContext->rcRegion.right;
    if (nLeft > nRight) {
        lpfnWindRow(nullptr, lpRow, 0, lpContext->nBytesPerPixel);
        return 1;
    }
    size_t cPixels = (size_t)((LONG)nRight - nLeft + 1);
    BYTE abFirst[3];
    const BYTE* lpSource = CacheReadWholeRow(nLeft, (INT)y, cPixels, abFirst);
    if (lpSource == nullptr) return 0;
    lpfnWindRow(lpSource, lpRow, cPixels, lpContext->nBytesPerPixel);
    return 1;
}

INT RunWindRows(FxContext* lpContext, WindRowProc lpfnRow)
{
    lpfnWindRow = lpfnRow;
    return RunEffectRows(lpContext, 1, WindRowOfRegion);
}
