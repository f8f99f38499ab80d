// The source pixel cache: it holds the host's pointer to one source row, so
// reads along a row ask the host nothing, and it reads every format as three
// 8-bit channels. Positions outside the region read as the background colour.
// The source image must stay selected from SourceCacheInit through every read.
#pragma once

#include <cstddef>

#include "framework/pixels/pixel_format.h"
#include "platform/win16/win16.h"

// Module-wide cache state, one cache per loaded plug-in. The two counters
// (reset by SourceCacheInit, wrapping at 2^32) feed the debug log's
// statistics; only the cache's own functions change them.
extern INT nCacheBytesPerPixel;
extern RECT rcCacheRegion;
extern BYTE rgbCacheBackground[3];
extern INT nCacheRow;
extern BYTE* lpCacheRow;  // what GetPixels gave for (left, nCacheRow); NULL when it gave nothing
extern DWORD dwCacheCalls;
extern DWORD dwCacheMisses;

// Keeps the format, the region and a copy of the background colour, and
// fetches the top row.
void SourceCacheInit(INT nBytesPerPixel, INT nLeft, INT nTop, INT nRight, INT nBottom, const BYTE* lpBackground);

// One 15-bit word as three channels; bit 15 is ignored.
void Expand555(WORD wPixel, BYTE* lpOut);

// The read of any row but the held one; counts the miss and asks the host.
INT CacheReadMiss(INT x, INT y, BYTE* lpOut);

// Reads column x of the held row, or the background when x lies outside.
inline INT CacheReadHeldRow(INT x, BYTE* lpOut)
{
    if (x < rcCacheRegion.left || x > rcCacheRegion.right) {
        lpOut[0] = rgbCacheBackground[0];
        lpOut[1] = rgbCacheBackground[1];
        lpOut[2] = rgbCacheBackground[2];
        return 0;
    }
    // Native width: a row of 32767 three-byte pixels exceeds 16 bits.
    size_t cbOffset = (size_t)((LONG)x - rcCacheRegion.left) * (size_t)nCacheBytesPerPixel;
    ReadPixelChannels(lpCacheRow + cbOffset, nCacheBytesPerPixel, lpOut);
    return 1;
}

// The held row shifted by lOffset into lpOut, in the cache's format: pixel x
// of the region is what Cache_Get_RGB(clamp(x + lOffset), held row) reads,
// stored by the format's rule (the pixel's own bytes; a 15-bit word without
// bit 15). Counts no reads: callers count the reads it stands for. The cache
// must hold a row (lpCacheRow not NULL).
void CacheShiftedHeldRow(BYTE* lpOut, LONG lOffset);

// Pixel (x, y) as three channels: 1 inside the region, 0 (and the background)
// outside. A read on the held row makes no host call.
inline INT Cache_Get_RGB(INT x, INT y, BYTE* lpOut)
{
    ++dwCacheCalls;
    if (y != nCacheRow || lpCacheRow == nullptr) return CacheReadMiss(x, y, lpOut);
    return CacheReadHeldRow(x, lpOut);
}

// For a reader of a whole row of cReads pixels that starts at (x, y): the
// first read (into lpFirst), and then, when the cache holds row y, the row
// itself (what GetPixels gave for the region's left edge), the other
// cReads - 1 reads counted as the hits they stand for. NULL when the host
// gave no pixels for the row; only the first read is counted then.
inline const BYTE* CacheReadWholeRow(INT x, INT y, size_t cReads, BYTE* lpFirst)
{
    Cache_Get_RGB(x, y, lpFirst);
    if (nCacheRow != y || lpCacheRow == nullptr) return nullptr;
    dwCacheCalls += (DWORD)(cReads - 1);
    return lpCacheRow;
}
