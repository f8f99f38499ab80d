// Rectangles with inclusive edges (width right - left + 1). A rectangle holds
// no pixel when right < left or bottom < top; the operations that empty one
// write (0, 0, -1, -1). A destination may be one of the sources.
#pragma once

#include "platform/win16/win16.h"

// The smallest rectangle holding both; empty inputs are not treated apart.
void RectUnion(LPRECT lprcDest, const RECT* lprcA, const RECT* lprcB);
// 1 and the common part when a and b share a pixel (an edge line counts);
// 0, the destination untouched, when they do not.
INT RectIntersect(LPRECT lprcDest, const RECT* lprcA, const RECT* lprcB);
// Takes s out of r where the rest stays one rectangle; otherwise r stays.
void RectSubtract(LPRECT lprc, const RECT* lprcS);
// Each edge clamped into its axis' bounds.
void RectClampTo(LPRECT lprc, INT nMinX, INT nMinY, INT nMaxX, INT nMaxY);
// Scales by a 16.16 factor, the right and bottom edges as exclusive ones;
// edges stop at the 16-bit range.
void RectScale(LPRECT lprc, LONG lFactor);
