// Fifth's row procedure: every channel moved towards its inverse.
#pragma once

#include "framework/plugin/row_driver.h"

// The RowTransformProc of the Fifth run at nAmount percent; always 1.
INT FifthInvertRow(INT x0, INT y, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel,
                   const BYTE* lpBackground);

extern INT nFifthRunAmount;  // percent, fixed at the start of a run
