// Threshold's row procedure: per pixel only table lookups, comparisons and
// shifts.
#include "effects/threshold/threshold_map_row.h"

#include <cstddef>

#include "effects/threshold/channel_map.h"
#include "framework/pixels/pixel_format.h"

// The master map applies to complemented values, the channel's map to the
// result.
static inline BYTE MapChannel(const BYTE* lpabChannel, const BYTE* lpabMaster, BYTE c)
{
    return lpabChannel[255 - lpabMaster[255 - c]];
}

INT ThresholdMapRow(INT, INT, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel, const BYTE*)
{
    const BYTE* lpabMaster = mapMaster.abTable;
    const BYTE* lpab0 = mapRedCyan.abTable;
    const BYTE* lpab1 = mapGreenMagenta.abTable;
    const BYTE* lpab2 = mapBlueYellow.abTable;
    size_t cPixels = n > 0 ? (size_t)n : 0;

    if (nBytesPerPixel == FX_BPP_RGB) {
        for (size_t i = 0; i < cPixels; ++i) {
            const BYTE* lpIn = lpSource + 3 * i;
            BYTE* lpOut = lpDest + 3 * i;
            lpOut[0] = MapChannel(lpab0, lpabMaster, lpIn[0]);
            lpOut[1] = MapChannel(lpab1, lpabMaster, lpIn[1]);
            lpOut[2] = MapChannel(lpab2, lpabMaster, lpIn[2]);
        }
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        for (size_t i = 0; i < cPixels; ++i) {
            BYTE c = lpSource[i];
            lpDest[i] = GreyOfChannels(MapChannel(lpab0, lpabMaster, c), MapChannel(lpab1, lpabMaster, c),
                                       MapChannel(lpab2, lpabMaster, c));
        }
    } else {
        // Every other value is the 15-bit format; bit 15 is dropped.
        for (size_t i = 0; i < cPixels; ++i) {
            WORD w = ReadWordLE(lpSource + 2 * i);
            BYTE o0 = MapChannel(lpab0, lpabMaster, Expand5To8[w & 31]);
            BYTE o1 = MapChannel(lpab1, lpabMaster, Expand5To8[(w >> 5) & 31]);
            BYTE o2 = MapChannel(lpab2, lpabMaster, Expand5To8[(w >> 10) & 31]);
            WriteWordLE(lpDest + 2 * i, Pack555(o0, o1, o2));
        }
    }
    return 1;
}
