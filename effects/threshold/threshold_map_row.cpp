// Threshold's row procedure: per pixel only table lookups, comparisons and
// shifts. The tables are composed once per run, so each channel value takes
// one lookup, a grey byte one and a 15-bit word one.
#include "effects/threshold/threshold_map_row.h"

#include <cstddef>
#include <cstring>

#include "effects/threshold/channel_map.h"
#include "framework/pixels/pixel_format.h"
#include "framework/util/vector_clones.h"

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

// When every channel's table keeps its value or steps from 0 to 255 at some
// value (all a threshold makes), a byte at position k of 48 (a whole number
// of 3-byte pixels) maps to (c AND keep) OR (c >= low ? set : 0): no lookup,
// so the compiler can do many bytes at once.
enum : INT { STEP_PATTERN = 48 };
static INT fStepMaps;
static BYTE abStepKeep[STEP_PATTERN];
static BYTE abStepLow[STEP_PATTERN];
static BYTE abStepSet[STEP_PATTERN];
static INT fGreyStep;  // the grey table has the step form too
static BYTE bGreyKeep, bGreyLow, bGreySet;
// The step form on a 15-bit word: field k (5 bits) is kept where awWordKeep
// has its bits, else becomes 31 from the field value anWordLow[k] on (the
// expansion only grows with the field), 0 below.
static WORD wWordKeep;
static INT anWordLow[3];

// The step form of one table: 1 and its three bytes when it has one.
static INT StepFormOf(const BYTE* lpab, BYTE* lpbKeep, BYTE* lpbLow, BYTE* lpbSet)
{
    INT fIdentity = 1;
    for (INT c = 0; c < 256; ++c)
        if (lpab[c] != c) fIdentity = 0;
    if (fIdentity) {
        *lpbKeep = 0xFF, *lpbLow = 0, *lpbSet = 0;
        return 1;
    }
    // The first value mapped to 255; below it 0, from it on 255.
    INT t = 0;
    while (t < 256 && lpab[t] == 0) ++t;
    for (INT c = t; c < 256; ++c)
        if (lpab[c] != 255) return 0;
    *lpbKeep = 0;
    *lpbLow = (BYTE)(t < 256 ? t : 0);
    *lpbSet = (BYTE)(t < 256 ? 0xFF : 0);
    return 1;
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
    fStepMaps = 1;
    BYTE abKeep[3], abLow[3], abSet[3];
    for (INT k = 0; k < 3; ++k)
        if (!StepFormOf(abChannelMap[k], &abKeep[k], &abLow[k], &abSet[k])) fStepMaps = 0;
    for (INT k = 0; k < STEP_PATTERN; ++k) {
        abStepKeep[k] = abKeep[k % 3];
        abStepLow[k] = abLow[k % 3];
        abStepSet[k] = abSet[k % 3];
    }
    for (INT c = 0; c < 256; ++c)
        abGreyMap[c] = GreyOfChannels(abChannelMap[0][c], abChannelMap[1][c], abChannelMap[2][c]);
    fGreyStep = StepFormOf(abGreyMap, &bGreyKeep, &bGreyLow, &bGreySet);
    wWordKeep = 0;
    for (INT k = 0; k < 3; ++k) {
        if (abKeep[k]) wWordKeep = (WORD)(wWordKeep | (31 << (5 * k)));
        // The first field value whose expansion reaches the step; 32 when
        // none does (the channel is all 0).
        INT v = 0;
        while (v < 32 && (abSet[k] == 0 || Expand5To8[v] < abLow[k])) ++v;
        anWordLow[k] = v;
    }
    for (LONG w = 0; w < 32768; ++w)
        awWordMap[w] = Pack555(abChannelMap[0][Expand5To8[w & 31]], abChannelMap[1][Expand5To8[(w >> 5) & 31]],
                               abChannelMap[2][Expand5To8[(w >> 10) & 31]]);
}

// The step form on a row of 15-bit words, in 16-bit lanes throughout.
FX_VECTOR_CLONES static void StepMapWords(const BYTE* lpSource, BYTE* lpDest, size_t cPixels)
{
    WORD wLow0 = (WORD)anWordLow[0], wLow1 = (WORD)anWordLow[1], wLow2 = (WORD)anWordLow[2];
    WORD wKeep = wWordKeep;
    for (size_t i = 0; i < cPixels; ++i) {
        WORD w = ReadWordLE(lpSource + 2 * i);
        WORD wStep = (WORD)(((WORD)(w & 31) >= wLow0 ? 31 : 0) | ((WORD)((w >> 5) & 31) >= wLow1 ? 31 << 5 : 0) |
                            ((WORD)((w >> 10) & 31) >= wLow2 ? 31 << 10 : 0));
        WriteWordLE(lpDest + 2 * i, (WORD)((w & wKeep) | (wStep & ~wKeep & 0x7FFF)));
    }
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
            size_t i = 0;
            if (fStepMaps) {
                for (; i + STEP_PATTERN <= cb; i += STEP_PATTERN)
                    for (size_t k = 0; k < STEP_PATTERN; ++k) {
                        BYTE c = lpSource[i + k];
                        lpDest[i + k] = (BYTE)((c & abStepKeep[k]) | (c >= abStepLow[k] ? abStepSet[k] : 0));
                    }
            }
            for (; i < cb; i += 3) {
                lpDest[i] = lpab0[lpSource[i]];
                lpDest[i + 1] = lpab1[lpSource[i + 1]];
                lpDest[i + 2] = lpab2[lpSource[i + 2]];
            }
        } else {
            if (fGreyStep) {
                for (size_t i = 0; i < cb; ++i) {
                    BYTE c = lpSource[i];
                    lpDest[i] = (BYTE)((c & bGreyKeep) | (c >= bGreyLow ? bGreySet : 0));
                }
            } else {
                for (size_t i = 0; i < cb; ++i) lpDest[i] = abGreyMap[lpSource[i]];
            }
        }
    } else {
        // Every other value is the 15-bit format; bit 15 is dropped.
        if (fIdentityMaps) {
            size_t cb = cPixels * 2;
            for (size_t i = 0; i < cb; i += 2) {
                lpDest[i] = lpSource[i];
                lpDest[i + 1] = (BYTE)(lpSource[i + 1] & 0x7F);
            }
        } else if (fStepMaps) {
            StepMapWords(lpSource, lpDest, cPixels);
        } else {
            for (size_t i = 0; i < cPixels; ++i)
                WriteWordLE(lpDest + 2 * i, awWordMap[ReadWordLE(lpSource + 2 * i) & 0x7FFF]);
        }
    }
    return 1;
}
