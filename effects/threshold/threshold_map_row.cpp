// Threshold's row procedure: per pixel only table lookups, comparisons and
// shifts. The tables are composed once per run, so each channel value takes
// one lookup, a grey byte one and a 15-bit word one.
#include "effects/threshold/threshold_map_row.h"

#include <cstddef>
#include <cstring>

#include "effects/threshold/channel_map.h"
#include "framework/pixels/pixel_format.h"

static BYTE abChannelMap[3][256];  // channel k's value through both maps
static BYTE abGreyMap[256];        // a grey byte to the grey of its three mapped channels
static WORD awWordMap[32768];      // a 15-bit word (bit 15 dropped) to its mapped word
static INT fIdentityMaps;          // every channel keeps its value

void BuildThresholdMaps(INT nRedCyan, INT nGreenMagenta, INT nBlueYellow)
{
    ResetAllChannelMaps();
    ChannelMap* lpMap = SelectChannelMap(MAP_ID_RED, 0);
    lpMap->nThreshold = nRedCyan;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_GREEN, 0);
    lpMap->nThreshold = nGreenMagenta;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_BLUE, 0);
    lpMap->nThreshold = nBlueYellow;
    BuildChannelMap(lpMap);
    ComposeThresholdMaps();
}

void ComposeThresholdMaps(void)
{
    const BYTE* lpabMaster = mapMaster.abTable;
    const BYTE* alpabChannel[3] = {mapRedCyan.abTable, mapGreenMagenta.abTable, mapBlueYellow.abTable};
    fIdentityMaps = 1;
    // The master map applies to complemented values, the channel's map to
    // the result.
    for (INT k = 0; k < 3; ++k)
        for (INT c = 0; c < 256; ++c) {
            abChannelMap[k][c] = alpabChannel[k][255 - lpabMaster[255 - c]];
            if (abChannelMap[k][c] != c) fIdentityMaps = 0;
        }
    for (INT c = 0; c < 256; ++c)
        abGreyMap[c] = GreyOfChannels(abChannelMap[0][c], abChannelMap[1][c], abChannelMap[2][c]);
    for (LONG w = 0; w < 32768; ++w)
        awWordMap[w] = Pack555(abChannelMap[0][Expand5To8[w & 31]], abChannelMap[1][Expand5To8[(w >> 5) & 31]],
                               abChannelMap[2][Expand5To8[(w >> 10) & 31]]);
}

INT ThresholdMapRow(INT, INT, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel, const BYTE*)
{
    size_t cPixels = n > 0 ? (size_t)n : 0;

    if (nBytesPerPixel == FX_BPP_RGB || nBytesPerPixel == FX_BPP_GREY) {
        size_t cb = cPixels * (size_t)nBytesPerPixel;
        // Identity maps: the row is its source.
        if (fIdentityMaps) {
            memmove(lpDest, lpSource, cb);
        } else if (nBytesPerPixel == FX_BPP_RGB) {
            const BYTE* lpab0 = abChannelMap[0];
            const BYTE* lpab1 = abChannelMap[1];
            const BYTE* lpab2 = abChannelMap[2];
            for (size_t i = 0; i < cb; i += 3) {
                lpDest[i] = lpab0[lpSource[i]];
                lpDest[i + 1] = lpab1[lpSource[i + 1]];
                lpDest[i + 2] = lpab2[lpSource[i + 2]];
            }
        } else {
            for (size_t i = 0; i < cb; ++i) lpDest[i] = abGreyMap[lpSource[i]];
        }
    } else {
        // Every other value is the 15-bit format; bit 15 is dropped.
        if (fIdentityMaps) {
            size_t cb = cPixels * 2;
            for (size_t i = 0; i < cb; i += 2) {
                lpDest[i] = lpSource[i];
                lpDest[i + 1] = (BYTE)(lpSource[i + 1] & 0x7F);
            }
        } else {
            for (size_t i = 0; i < cPixels; ++i)
                WriteWordLE(lpDest + 2 * i, awWordMap[ReadWordLE(lpSource + 2 * i) & 0x7FFF]);
        }
    }
    return 1;
}
