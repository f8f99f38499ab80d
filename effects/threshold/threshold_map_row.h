// Threshold's processing: the row procedure that maps every channel of
// every pixel through the channel maps.
#pragma once

#include "framework/plugin/row_driver.h"

// The RowTransformProc of the Threshold run; always 1.
INT ThresholdMapRow(INT x0, INT y, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel,
                    const BYTE* lpBackground);
