// Rectangle operations. Each output edge is computed from the same edge of
// the inputs, so writing the destination as we go is safe when it is a source.
#include "framework/util/rectangles.h"

#include "framework/util/fixed_point.h"

static INT Smaller(INT a, INT b)
{
    return a < b ? a : b;
}

static INT Larger(INT a, INT b)
{
    return a > b ? a : b;
}

static BOOL HoldsNoPixel(const RECT* lprc)
{
    return lprc->right < lprc->left || lprc->bottom < lprc->top;
}

void RectUnion(LPRECT lprcDest, const RECT* lprcA, const RECT* lprcB)
{
    lprcDest->top = Smaller(lprcA->top, lprcB->top);
    lprcDest->left = Smaller(lprcA->left, lprcB->left);
    lprcDest->bottom = Larger(lprcA->bottom, lprcB->bottom);
    lprcDest->right = Larger(lprcA->right, lprcB->right);
}

INT RectIntersect(LPRECT lprcDest, const RECT* lprcA, const RECT* lprcB)
{
    // A rectangle without pixels overlaps nothing; the edge tests alone would
    // call it overlapping and hand back another empty one.
    if (HoldsNoPixel(lprcA) || HoldsNoPixel(lprcB)) return 0;
    if (lprcB->right < lprcA->left || lprcA->right < lprcB->left || lprcA->top > lprcB->bottom ||
        lprcB->top > lprcA->bottom)
        return 0;
    lprcDest->left = Larger(lprcA->left, lprcB->left);
    lprcDest->right = Smaller(lprcA->right, lprcB->right);
    lprcDest->top = Larger(lprcA->top, lprcB->top);
    lprcDest->bottom = Smaller(lprcA->bottom, lprcB->bottom);
    return 1;
}

void RectSubtract(LPRECT lprc, const RECT* lprcS)
{
    RECT rcCommon;
    // Also when r holds no pixel: it then overlaps nothing.
    if (!RectIntersect(&rcCommon, lprc, lprcS)) return;

    if (rcCommon.left == lprc->left && rcCommon.right == lprc->right) {
        if (rcCommon.top == lprc->top && rcCommon.bottom == lprc->bottom) {
            lprc->left = 0;
            lprc->top = 0;
            lprc->right = -1;
            lprc->bottom = -1;
        } else if (rcCommon.top == lprc->top) {
            lprc->top = (INT)(rcCommon.bottom + 1);
        } else if (rcCommon.bottom == lprc->bottom) {
            lprc->bottom = (INT)(rcCommon.top - 1);
        }
        // A band across the middle would leave two pieces: r stays.
    } else if (rcCommon.top == lprc->top && rcCommon.bottom == lprc->bottom) {
        if (rcCommon.left == lprc->left)
            lprc->left = (INT)(rcCommon.right + 1);
        else if (rcCommon.right == lprc->right)
            lprc->right = (INT)(rcCommon.left - 1);
    }
}

void RectClampTo(LPRECT lprc, INT nMinX, INT nMinY, INT nMaxX, INT nMaxY)
{
    lprc->left = Clamp(lprc->left, nMinX, nMaxX);
    lprc->right = Clamp(lprc->right, nMinX, nMaxX);
    lprc->top = Clamp(lprc->top, nMinY, nMaxY);
    lprc->bottom = Clamp(lprc->bottom, nMinY, nMaxY);
}

// A scaled edge beyond the 16-bit range stops at its end rather than wrap
// round to the other side.
static INT ScaledEdge(LONG lEdge)
{
    if (lEdge < -32768) return -32768;
    if (lEdge > 32767) return 32767;
    return (INT)lEdge;
}

void RectScale(LPRECT lprc, LONG lFactor)
{
    lprc->left = ScaledEdge(FixedMultiply(lprc->left, lFactor));
    lprc->top = ScaledEdge(FixedMultiply(lprc->top, lFactor));
    lprc->right = ScaledEdge(FixedMultiply((LONG)lprc->right + 1, lFactor) - 1);
    lprc->bottom = ScaledEdge(FixedMultiply((LONG)lprc->bottom + 1, lFactor) - 1);
}
