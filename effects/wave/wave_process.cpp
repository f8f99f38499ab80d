// Wave's _FXPROCESS: every result pixel is the source pixel displaced along
// one axis by the wave, read through the source cache and clamped to the
// region, so the background never shows.
#include "effects/wave/wave_ids.h"
#include "effects/wave/wave_settings.h"
#include "effects/wave/wave_table.h"
#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "framework/plugin/row_driver.h"

static INT anVerticalOffset[WAVE_TABLE_SIZE];    // added to the row read, by column phase
static INT anHorizontalOffset[WAVE_TABLE_SIZE];  // added to the column read, by row phase
static INT iColumnPhase;                         // (x - left) mod period
static INT iRowPhase;                            // (y - top) mod period
static INT fFlatColumns;                         // anVerticalOffset is 0 over the period

// In 32 bits: a displaced coordinate near 32767 must clamp, not wrap.
static inline INT ClampToRange(LONG v, INT nLow, INT nHigh)
{
    return v < nLow ? nLow : v > nHigh ? nHigh : (INT)v;
}

static inline __attribute__((always_inline)) void StoreWavePixel(BYTE* lpOut, INT nBytesPerPixel, const BYTE* lpabPixel)
{
    if (nBytesPerPixel == FX_BPP_RGB) {
        lpOut[0] = lpabPixel[0];
        lpOut[1] = lpabPixel[1];
        lpOut[2] = lpabPixel[2];
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        lpOut[0] = GreyOfChannels(lpabPixel[0], lpabPixel[1], lpabPixel[2]);
    } else {
        WriteWordLE(lpOut, Pack555(lpabPixel[0], lpabPixel[1], lpabPixel[2]));
    }
}

// The rest of a result row into lpOut, from column xFirst on (lpOut at its
// pixel, iPhase its column phase). Inlined at one call per format, so the
// format test leaves the pixel loop. Every read lies inside the region; one
// the host has no pixels for comes back as the background colour, which is
// stored rather than leaving the buffer's previous contents in the result.
static inline __attribute__((always_inline)) void WaveRow(LONG y, LONG xFirst, INT iPhase, BYTE* lpOut,
                                                          INT nBytesPerPixel, const RECT* lprc)
{
    INT nRowOffset = anHorizontalOffset[iRowPhase];
    INT nPeriod = nWavePeriod;
    BYTE abPixel[3];
    for (LONG x = xFirst; x <= lprc->right; ++x) {
        INT sx = ClampToRange(x + nRowOffset, lprc->left, lprc->right);
        INT sy = ClampToRange(y + anVerticalOffset[iPhase], lprc->top, lprc->bottom);
        Cache_Get_RGB(sx, sy, abPixel);
        StoreWavePixel(lpOut, nBytesPerPixel, abPixel);
        lpOut += nBytesPerPixel;
        if (++iPhase == nPeriod) iPhase = 0;
    }
    iColumnPhase = iPhase;
}

// One result row into the row buffer. When the column table is flat every
// read of the row lies on row y: after the first read has made the cache
// fetch it, the row is the held row shifted, and the reads it stands for are
// counted as the cache counts them.
static void WaveResultRow(LONG y, BYTE* lpOut, INT nBytesPerPixel, const RECT* lprc)
{
    INT nRowOffset = anHorizontalOffset[iRowPhase];
    BYTE abPixel[3];
    INT sx = ClampToRange((LONG)lprc->left + nRowOffset, lprc->left, lprc->right);
    INT sy = ClampToRange(y + anVerticalOffset[0], lprc->top, lprc->bottom);
    size_t cPixels = (size_t)((LONG)lprc->right - lprc->left + 1);
    if (!fFlatColumns) {
        Cache_Get_RGB(sx, sy, abPixel);
    } else if (CacheReadWholeRow(sx, sy, cPixels, abPixel) != nullptr) {
        CacheShiftedHeldRow(lpOut, nRowOffset);
        iColumnPhase = (INT)(cPixels % (size_t)nWavePeriod);
        return;
    }
    INT iPhase = nWavePeriod > 1 ? (INT)1 : (INT)0;
    if (nBytesPerPixel == FX_BPP_RGB) {
        StoreWavePixel(lpOut, FX_BPP_RGB, abPixel);
        WaveRow(y, (LONG)lprc->left + 1, iPhase, lpOut + FX_BPP_RGB, FX_BPP_RGB, lprc);
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        StoreWavePixel(lpOut, FX_BPP_GREY, abPixel);
        WaveRow(y, (LONG)lprc->left + 1, iPhase, lpOut + FX_BPP_GREY, FX_BPP_GREY, lprc);
    } else {
        StoreWavePixel(lpOut, FX_BPP_RGB555, abPixel);
        WaveRow(y, (LONG)lprc->left + 1, iPhase, lpOut + FX_BPP_RGB555, FX_BPP_RGB555, lprc);
    }
}

static INT WaveRowOfRegion(FxContext* lpContext, LONG y, BYTE* lpRow)
{
    WaveResultRow(y, lpRow, lpContext->nBytesPerPixel, &lpContext->rcRegion);
    if (++iRowPhase == nWavePeriod) iRowPhase = 0;
    return 1;
}

INT _FXPROCESS(FxContext* lpContext)
{
    // The period comes from the panel's initialisation: without one (no
    // _FXSTART, or one that made no panel) there is nothing to run. A format
    // other than the three would have the rows stepped by a width the row
    // buffer does not have.
    FxContext* lpHost = lpActiveContext;
    INT nBytesPerPixel = lpContext->nBytesPerPixel;
    if (lpHost == nullptr || nWavePeriod < 1 || nWavePeriod > WAVE_TABLE_SIZE) return 0;
    if (nBytesPerPixel != FX_BPP_GREY && nBytesPerPixel != FX_BPP_RGB555 && nBytesPerPixel != FX_BPP_RGB) return 0;

    // Exactly one table holds the wave; the other is flat.
    BuildWaveTable(anVerticalOffset, idWaveDirection == ID_HORIZONTAL ? idWaveShape : (INT)ID_FLAT, nWaveAmplitude,
                   nWavePeriod);
    BuildWaveTable(anHorizontalOffset, idWaveDirection == ID_VERTICAL ? idWaveShape : (INT)ID_FLAT, nWaveAmplitude,
                   nWavePeriod);

    fFlatColumns = 1;
    for (INT i = 0; i < nWavePeriod; ++i)
        if (anVerticalOffset[i] != 0) fFlatColumns = 0;

    iRowPhase = 0;
    return RunEffectRows(lpContext, 1, WaveRowOfRegion);
}
