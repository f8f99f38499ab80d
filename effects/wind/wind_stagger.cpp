// The Stagger method: every row shifted downwind by its own random 10 to 29
// pixels, the upwind edge pixel repeated where the row runs out.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"
#include "framework/util/random.h"

static void WindRowStagger(const BYTE*, BYTE* lpRow, size_t cPixels, INT)
{
    // One draw per row, before the row's pixels.
    LONG lShift = FxRand() % 20 + 10;
    if (nWindDirection == IDC_DIRECTION_RIGHT) lShift = -lShift;
    // Every read lies on the held row, clamped to the region's edge columns.
    if (cPixels != 0) CacheShiftedHeldRow(lpRow, lShift);
}

INT WindMethodStagger(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowStagger);
}
