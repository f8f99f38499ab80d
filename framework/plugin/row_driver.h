// The row-processing driver and the row copy that effects build on.
// (SeedRandomFromTime, which effects also call, is in framework/util/random.h.)
#pragma once

#include "framework/plugin/fx_context.h"

extern "C" {

// A per-row procedure: x0, y, n, source row, destination (the host's row
// buffer), bytes per pixel, the driver's copy of the background colour.
typedef INT (*RowTransformProc)(INT x0, INT y, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel,
                                const BYTE* lpBackground);

typedef struct tagRowSpan {
    INT x;
    INT y;
    INT nWidth;
    INT nHeight;
} RowSpan;

}  // extern "C"

INT RunRowTransform(FxContext* lpContext, RowTransformProc lpfnProc);
INT CopyImageRow(const RowSpan* lpSpan, BYTE* lpDest, INT n);
