// The Wind row frame: the selection discipline, progress and cancel, and the
// row loop around a method's row work.
#include "effects/wind/wind_row_frame.h"

#include "framework/plugin/exports.h"

INT RunWindRows(FxContext* lpContext, WindRowProc lpfnRow)
{
    FxContext* lpHost = lpActiveContext;
    INT nBpp = lpContext->nBytesPerPixel;
    INT nLeft = lpContext->rcRegion.left;
    INT nTop = lpContext->rcRegion.top;
    INT nRight = lpContext->rcRegion.right;
    INT nBottom = lpContext->rcRegion.bottom;
    INT nWidth = (INT)(nRight - nLeft + 1);
    INT nRows = (INT)(nBottom - nTop + 1);
    DWORD dwSource = lpContext->dwSourceImage;
    DWORD dwResult = lpContext->dwResultImage;

    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    lpHost->lpfnSelectImage(dwSource);
    SourceCacheInit(nBpp, nLeft, nTop, nRight, nBottom, lpContext->rgbBackground);

    // The row counter is 32-bit so that a region ending at 32767 terminates.
    for (LONG y = nTop; y <= nBottom; ++y) {
        if (lpHost->lpfnProgress((INT)(y - nTop), nRows, 1) != 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
        BYTE* lpRow = lpContext->lpRowBuffer;
        lpHost->lpfnSelectImage(dwSource);
        // A row the host gives no pixels for cannot be read at all: storing
        // the buffer would store what it held from the row before, so the
        // row is left as the result image holds it.
        BYTE abProbe[3];
        if (nLeft <= nRight && Cache_Get_RGB(nLeft, (INT)y, abProbe) == 0) continue;
        size_t cPixels = nLeft <= nRight ? (size_t)((LONG)nRight - nLeft + 1) : 0;
        // The probe was the row's first read: the method's reads are the rest.
        if (cPixels != 0) dwCacheCalls += (DWORD)(cPixels - 1);
        lpfnRow(cPixels != 0 ? lpCacheRow : nullptr, lpRow, cPixels, nBpp);
        lpHost->lpfnSelectImage(dwResult);
        if (lpHost->lpfnPutRow(nLeft, (INT)y, nWidth, lpRow, nWidth) == 0) {
            lpHost->lpfnSelectImage(dwSaved);
            return 0;
        }
    }
    lpHost->lpfnSelectImage(dwSaved);
    return 1;
}
