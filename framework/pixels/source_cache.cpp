// The source pixel cache's state, its start and its miss path.
#include "framework/pixels/source_cache.h"

#include <cstring>

#include "framework/plugin/exports.h"

INT nCacheBytesPerPixel;
RECT rcCacheRegion;
BYTE rgbCacheBackground[3];
INT nCacheRow;
BYTE* lpCacheRow;
DWORD dwCacheCalls;
DWORD dwCacheMisses;

static INT CacheBackground(BYTE* lpOut)
{
    lpOut[0] = rgbCacheBackground[0];
    lpOut[1] = rgbCacheBackground[1];
    lpOut[2] = rgbCacheBackground[2];
    return 0;
}

void SourceCacheInit(INT nBytesPerPixel, INT nLeft, INT nTop, INT nRight, INT nBottom, const BYTE* lpBackground)
{
    nCacheBytesPerPixel = nBytesPerPixel;
    rcCacheRegion.left = nLeft;
    rcCacheRegion.top = nTop;
    rcCacheRegion.right = nRight;
    rcCacheRegion.bottom = nBottom;
    // A copy: later changes of the caller's colour do not reach the cache.
    rgbCacheBackground[0] = lpBackground[0];
    rgbCacheBackground[1] = lpBackground[1];
    rgbCacheBackground[2] = lpBackground[2];
    nCacheRow = nTop;
    // A region with no rows holds no row: otherwise a read on the top row
    // would pass as a hit and read a pixel outside the region.
    lpCacheRow = nTop <= nBottom ? lpActiveContext->lpfnGetPixels(0, nLeft, nTop, 0) : nullptr;
    dwCacheCalls = 0;
    dwCacheMisses = 0;
}

INT CacheReadMiss(INT x, INT y, BYTE* lpOut)
{
    ++dwCacheMisses;
    if (y < rcCacheRegion.top || y > rcCacheRegion.bottom) return CacheBackground(lpOut);
    BYTE* lpRow = lpActiveContext->lpfnGetPixels(0, rcCacheRegion.left, y, 0);
    // No pixels for a row inside the region: read as outside, keep the row
    // held before, and ask the host again at the next read of this row.
    if (lpRow == nullptr) return CacheBackground(lpOut);
    nCacheRow = y;
    lpCacheRow = lpRow;
    return CacheReadHeldRow(x, lpOut);
}

void Expand555(WORD wPixel, BYTE* lpOut)
{
    lpOut[0] = Expand5To8[wPixel & 31];
    lpOut[1] = Expand5To8[(wPixel >> 5) & 31];
    lpOut[2] = Expand5To8[(wPixel >> 10) & 31];
}

void CacheShiftedHeldRow(BYTE* lpOut, LONG lOffset)
{
    if (rcCacheRegion.right < rcCacheRegion.left) return;
    size_t cPixels = (size_t)((LONG)rcCacheRegion.right - rcCacheRegion.left + 1);
    size_t cbPixel = (size_t)nCacheBytesPerPixel;
    // Columns that read before the left edge, columns that read past the
    // right edge, and the run between them.
    size_t cLead = lOffset < 0 ? ((size_t)-lOffset < cPixels ? (size_t)-lOffset : cPixels) : 0;
    size_t cTrail = lOffset > 0 ? ((size_t)lOffset < cPixels ? (size_t)lOffset : cPixels) : 0;
    size_t cMiddle = cPixels - cLead - cTrail;
    const BYTE* lpFirst = lpCacheRow;
    const BYTE* lpLast = lpCacheRow + (cPixels - 1) * cbPixel;
    const BYTE* lpFrom = cMiddle > 0 ? lpCacheRow + (size_t)(lOffset > 0 ? lOffset : 0) * cbPixel : lpCacheRow;
    if (nCacheBytesPerPixel != FX_BPP_RGB && nCacheBytesPerPixel != FX_BPP_GREY) {
        for (size_t i = 0; i < cLead; ++i) WriteWordLE(lpOut + 2 * i, (WORD)(ReadWordLE(lpFirst) & 0x7FFF));
        for (size_t i = 0; i < cMiddle; ++i)
            WriteWordLE(lpOut + 2 * (cLead + i), (WORD)(ReadWordLE(lpFrom + 2 * i) & 0x7FFF));
        for (size_t i = 0; i < cTrail; ++i)
            WriteWordLE(lpOut + 2 * (cLead + cMiddle + i), (WORD)(ReadWordLE(lpLast) & 0x7FFF));
        return;
    }
    for (size_t i = 0; i < cLead; ++i) memmove(lpOut + i * cbPixel, lpFirst, cbPixel);
    memmove(lpOut + cLead * cbPixel, lpFrom, cMiddle * cbPixel);
    for (size_t i = 0; i < cTrail; ++i) memmove(lpOut + (cLead + cMiddle + i) * cbPixel, lpLast, cbPixel);
}
