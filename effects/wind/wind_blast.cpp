// The Blast method: every pixel darker than the one that started the streak
// takes the streak's colour, for the streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"

static inline void WindBlastDarker(const WindStreak* lpStreak, const BYTE*, BYTE* lpabOut)
{
    lpabOut[0] = lpStreak->abHeld[0];
    lpabOut[1] = lpStreak->abHeld[1];
    lpabOut[2] = lpStreak->abHeld[2];
}

static void WindRowBlast(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    WindStreakRow(lpSource, lpRow, cPixels, nBytesPerPixel, WindBlastDarker);
}

INT WindMethodBlast(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowBlast);
}
