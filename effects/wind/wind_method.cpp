// The Wind method: a pixel darker than the one that started the streak is
// blended from the streak's colour toward its own, fading out over the
// streak's random length.
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_row_frame.h"
#include "effects/wind/wind_streaks.h"
#include "framework/pixels/pixel_format.h"
#include "framework/util/vector_clones.h"

// One channel faded from the held value toward the pixel's, by the factors
// of WindPaintFadeRows. In 16-bit words, which every compiler spreads over
// vector lanes.
static inline BYTE FadeChannel(WORD wHeld, WORD wPixel, WORD wKeep, WORD wTake)
{
    WORD wKept = (WORD)((DWORD)wHeld * wKeep >> 16);
    WORD wTaken = (WORD)((DWORD)wPixel * wTake >> 16);
    return (BYTE)(wTake == 0 ? wHeld : (WORD)(wKept + wTaken));
}

// One loop a format over the whole row, for the compiler to vectorize.
FX_VECTOR_CLONES static void FadeRgbRow(BYTE* lpRow, const BYTE* lpHeld, const BYTE* lpSource, WindFadeRows fade,
                                        size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i)
        for (size_t k = 0; k < 3; ++k)
            lpRow[3 * i + k] = FadeChannel(lpHeld[3 * i + k], lpSource[3 * i + k], fade.lpwKeep[i], fade.lpwTake[i]);
}

FX_VECTOR_CLONES static void FadeGreyRow(BYTE* lpRow, const BYTE* lpHeld, const BYTE* lpSource, WindFadeRows fade,
                                         size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i)
        lpRow[i] = FadeChannel(lpHeld[i], lpSource[i], fade.lpwKeep[i], fade.lpwTake[i]);
}

FX_VECTOR_CLONES static void Fade555Row(BYTE* lpRow, const BYTE* lpHeld, const BYTE* lpSource, WindFadeRows fade,
                                        size_t cPixels)
{
    for (size_t i = 0; i < cPixels; ++i) {
        unsigned wHeld = ReadWordLE(lpHeld + 2 * i), wPixel = ReadWordLE(lpSource + 2 * i);
        WORD wKeep = fade.lpwKeep[i], wTake = fade.lpwTake[i];
        BYTE b0 = FadeChannel(Expand5To8Of(wHeld & 31), Expand5To8Of(wPixel & 31), wKeep, wTake);
        BYTE b1 = FadeChannel(Expand5To8Of((wHeld >> 5) & 31), Expand5To8Of((wPixel >> 5) & 31), wKeep, wTake);
        BYTE b2 = FadeChannel(Expand5To8Of((wHeld >> 10) & 31), Expand5To8Of((wPixel >> 10) & 31), wKeep, wTake);
        WriteWordLE(lpRow + 2 * i, Pack555(b0, b1, b2));
    }
}

static void WindRowWind(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    if (cPixels == 0) return;
    LONG lScan = WindScanStep();
    size_t cSpans = WindFindSpans(lpSource, cPixels, nBytesPerPixel, lScan);
    const BYTE* lpHeld = WindPaintHeldRow(lpSource, nBytesPerPixel, cSpans, lScan);
    WindFadeRows fade = WindPaintFadeRows(cSpans, lScan);
    if (nBytesPerPixel == FX_BPP_RGB)
        FadeRgbRow(lpRow, lpHeld, lpSource, fade, cPixels);
    else if (nBytesPerPixel == FX_BPP_GREY)
        FadeGreyRow(lpRow, lpHeld, lpSource, fade, cPixels);
    else
        Fade555Row(lpRow, lpHeld, lpSource, fade, cPixels);
}

INT WindMethodWind(FxContext* lpContext)
{
    return RunWindRows(lpContext, WindRowWind);
}
