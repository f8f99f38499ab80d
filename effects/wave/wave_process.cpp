// Wave's _FXPROCESS: every result pixel is the source pixel displaced along
// one axis by the wave, read through the source cache and clamped to the
// region, so the background never shows.
#include "effects/wave/wave_ids.h"
#include "effects/wave/wave_settings.h"
#include "effects/wave/wave_table.h"
#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"

static INT anVerticalOffset[WAVE_TABLE_SIZE];    // added to the row read, by column phase
static INT anHorizontalOffset[WAVE_TABLE_SIZE];  // added to the column read, by row phase
static INT iColumnPhase;                         // (x - left) mod period
static INT iRowPhase;                            // (y - top) mod period

// In 32 bits: a displaced coordinate near 32767 must clamp, not wrap.
static inline INT ClampToRange(LONG v, INT nLow, INT nHigh)
{
    return v < nLow ? nLow : v > nHigh ? nHigh : (INT)v;
}

// One result row into lpOut. Inlined at one call per format, so the format
// test leaves the pixel loop. Every read lies inside the region; one the host
// has no pixels for comes back as the background colour, which is stored
// rather than leaving the buffer's previous contents in the result.
static inline __attribute__((always_inline)) void WaveRow(LONG y, BYTE* lpOut, INT nBytesPerPixel, const RECT* lprc)
{
    INT nRowOffset = anHorizontalOffset[iRowPhase];
    INT nPeriod = nWavePeriod;
    INT iPhase = 0;
    BYTE abPixel[3];
    for (LONG x = lprc->left; x <= lprc->right; ++x) {
        INT sx = ClampToRange(x + nRowOffset, lprc->left, lprc->right);
        INT sy = ClampToRange(y + anVerticalOffset[iPhase], lprc->top, lprc->bottom);
        Cache_Get_RGB(sx, sy, abPixel);
        if (nBytesPerPixel == FX_BPP_RGB) {
            lpOut[0] = abPixel[0];
            lpOut[1] = abPixel[1];
            lpOut[2] = abPixel[2];
        } else if (nBytesPerPixel == FX_BPP_GREY) {
            lpOut[0] = GreyOfChannels(abPixel[0], abPixel[1], abPixel[2]);
        } else {
            WriteWordLE(lpOut, Pack555(abPixel[0], abPixel[1], abPixel[2]));
        }
        lpOut += nBytesPerPixel;
        if (++iPhase == nPeriod) iPhase = 0;
    }
    iColumnPhase = iPhase;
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

    RECT rc = lpContext->rcRegion;
    INT nHeight = (INT)(rc.bottom - rc.top + 1);
    INT nWidth = (INT)(rc.right - rc.left + 1);
    DWORD dwSource = lpContext->dwSourceImage;
    DWORD dwResult = lpContext->dwResultImage;

    // Exactly one table holds the wave; the other is flat.
    BuildWaveTable(anVerticalOffset, idWaveDirection == ID_HORIZONTAL ? idWaveShape : (INT)ID_FLAT, nWaveAmplitude,
                   nWavePeriod);
    BuildWaveTable(anHorizontalOffset, idWaveDirection == ID_VERTICAL ? idWaveShape : (INT)ID_FLAT, nWaveAmplitude,
                   nWavePeriod);

    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    lpHost->lpfnSelectImage(dwSource);
    SourceCacheInit(nBytesPerPixel, rc.left, rc.top, rc.right, rc.bottom, lpContext->rgbBackground);

    iRowPhase = 0;
    // The row counter is 32-bit so that a region ending at 32767 terminates.
    for (LONG y = rc.top; y <= rc.bottom; ++y) {
        if (lpHost->lpfnProgress((INT)(y - rc.top), nHeight, 1) != 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
        BYTE* lpOut = lpContext->lpRowBuffer;
        lpHost->lpfnSelectImage(dwSource);
        if (nBytesPerPixel == FX_BPP_RGB)
            WaveRow(y, lpOut, FX_BPP_RGB, &rc);
        else if (nBytesPerPixel == FX_BPP_GREY)
            WaveRow(y, lpOut, FX_BPP_GREY, &rc);
        else
            WaveRow(y, lpOut, FX_BPP_RGB555, &rc);
        lpHost->lpfnSelectImage(dwResult);
        if (lpHost->lpfnPutRow(rc.left, (INT)y, nWidth, lpContext->lpRowBuffer, nWidth) == 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
        if (++iRowPhase == nWavePeriod) iRowPhase = 0;
    }
    lpHost->lpfnSelectImage(dwSaved);
    return 1;
}
