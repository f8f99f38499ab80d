// The row driver: one _FXPROCESS for effects whose result row depends only on
// the source row at the same position; and the row copy Stucco reads back with.
#include "framework/plugin/row_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"

static BYTE abBackgroundCopy[3];
static RowTransformProc lpfnTransform;

INT RunEffectRows(FxContext* lpContext, INT fSourceCache, EffectRowProc lpfnRow)
{
    FxContext* lpHost = lpActiveContext;
    INT nLeft = lpContext->rcRegion.left;
    INT nTop = lpContext->rcRegion.top;
    INT nRight = lpContext->rcRegion.right;
    INT nBottom = lpContext->rcRegion.bottom;
    INT nWidth = (INT)(nRight - nLeft + 1);
    INT nHeight = (INT)(nBottom - nTop + 1);
    DWORD dwSource = lpContext->dwSourceImage;
    DWORD dwResult = lpContext->dwResultImage;

    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    if (fSourceCache) {
        lpHost->lpfnSelectImage(dwSource);
        SourceCacheInit(lpContext->nBytesPerPixel, nLeft, nTop, nRight, nBottom, lpContext->rgbBackground);
    }
    // The row counter is 32-bit so that a region ending at 32767 terminates.
    for (LONG y = nTop; y <= nBottom; ++y) {
        if (lpHost->lpfnProgress((INT)(y - nTop), nHeight, 1) != 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
        BYTE* lpRow = lpContext->lpRowBuffer;
        lpHost->lpfnSelectImage(dwSource);
        if (lpfnRow(lpContext, y, lpRow) == 0) continue;
        lpHost->lpfnSelectImage(dwResult);
        if (lpHost->lpfnPutRow(nLeft, (INT)y, nWidth, lpRow, nWidth) == 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
    }
    lpHost->lpfnSelectImage(dwSaved);
    return 1;
}

// A row the host gives no source pixels for is left as the result holds it.
static INT TransformRow(FxContext* lpContext, LONG y, BYTE* lpRow)
{
    INT nLeft = lpContext->rcRegion.left;
    BYTE* lpSource = lpActiveContext->lpfnGetPixels(0, nLeft, (INT)y, 0);
    if (lpSource == nullptr) return 0;
    INT nWidth = (INT)(lpContext->rcRegion.right - nLeft + 1);
    lpfnTransform(nLeft, (INT)y, nWidth, lpSource, lpRow, lpContext->nBytesPerPixel, abBackgroundCopy);
    return 1;
}

INT RunRowTransform(FxContext* lpContext, RowTransformProc lpfnProc)
{
    if (lpfnProc == nullptr) return 0;
    lpfnTransform = lpfnProc;
    abBackgroundCopy[0] = lpContext->rgbBackground[0];
    abBackgroundCopy[1] = lpContext->rgbBackground[1];
    abBackgroundCopy[2] = lpContext->rgbBackground[2];
    return RunEffectRows(lpContext, 0, TransformRow);
}

INT CopyImageRow(const RowSpan* lpSpan, BYTE* lpDest, INT n)
{
    const BYTE* lpSource = lpActiveContext->lpfnGetPixels(0, lpSpan->x, lpSpan->y, 0);
    if (lpSource == nullptr) return 0;
    // A row of 32767 pixels of 3 bytes exceeds 16 bits: count in native width.
    size_t cbCount = (size_t)(WORD)n * (size_t)(WORD)lpActiveContext->nBytesPerPixel;
    // Apart, the bytes go in one block; overlapping, one at a time in
    // ascending order, so that the result is the same.
    uintptr_t uSource = (uintptr_t)lpSource;
    uintptr_t uDest = (uintptr_t)lpDest;
    if (uDest + cbCount <= uSource || uSource + cbCount <= uDest) {
        memcpy(lpDest, lpSource, cbCount);
    } else {
        for (size_t i = 0; i < cbCount; ++i) lpDest[i] = lpSource[i];
    }
    return 1;
}
