// 16.16 fixed point (a signed 32-bit v standing for v / 65536), the integer
// clamp, and the few routines built on them.
#pragma once

#include "platform/win16/win16.h"

enum : LONG { FIXED_ONE = 0x00010000 };

// low is tested first: with low > high, values below low give low, all
// others above high give high.
INT Clamp(INT nValue, INT nLow, INT nHigh);

// a / b as 16.16; 0 when b is 0. Large a loses precision (both halved until
// |a| fits 16 bits); the ratio's magnitude must stay below 32768.
LONG FixedRatio(LONG a, LONG b);
// a / b as 16.16; 0 when b is 0. Keeps the precision of large a.
LONG FixedDivide(LONG a, LONG b);
// a * b / 65536, the magnitude rounded half up (symmetric about zero).
LONG FixedMultiply(LONG a, LONG b);
// a * b / 65536, the magnitude truncated.
LONG FixedMultiplyTrunc(LONG a, LONG b);

// Scales the content size (cw, ch) to fit the box (*lpnWidth, *lpnHeight)
// with its proportions kept; the box becomes the scaled size. Returns the
// scale used.
LONG FitSizeKeepAspect(INT* lpnWidth, INT* lpnHeight, INT nContentWidth, INT nContentHeight);

// lpBytes[x] for x = x0..x1 along the straight line from (x0, y0) to
// (x1, y1), rounded; nothing when x1 < x0.
void FillRamp(BYTE* lpBytes, INT x0, INT y0, INT x1, INT y1);

// Sine and cosine of whole degrees as 16.16 (90 gives exactly 1.0).
void SinCosDegrees(INT nAngle, LONG* lplSin, LONG* lplCos);

// round(sqrt(v)). Values of 0xFF000000 and above give 65535.
WORD SquareRoot(DWORD dwValue);
