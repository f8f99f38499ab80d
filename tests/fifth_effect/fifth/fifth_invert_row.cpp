// Fifth's row procedure: a channel value v of full scale m becomes
// v + (m - 2v) * amount / 100, so 100 % gives m - v and 0 % keeps v.
#include "effects/fifth/fifth_invert_row.h"

#include "framework/pixels/pixel_format.h"

INT nFifthRunAmount;

static INT TowardsInverse(INT v, INT nFull)
{
    return v + (nFull - 2 * v) * nFifthRunAmount / 100;
}

INT FifthInvertRow(INT, INT, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel, const BYTE*)
{
    if (nBytesPerPixel == FX_BPP_RGB || nBytesPerPixel == FX_BPP_GREY) {
        for (INT i = 0; i < n * nBytesPerPixel; ++i) lpDest[i] = (BYTE)TowardsInverse(lpSource[i], 255);
        return 1;
    }
    // The 15-bit format, field by field; bit 15 is dropped.
    for (INT i = 0; i < n; ++i) {
        WORD w = ReadWordLE(lpSource + 2 * i);
        WORD wOut = 0;
        for (INT k = 0; k < 3; ++k) wOut = (WORD)(wOut | (TowardsInverse((w >> (5 * k)) & 31, 31) << (5 * k)));
        WriteWordLE(lpDest + 2 * i, wOut);
    }
    return 1;
}
