// The row-processing driver, the row loop it runs on (which effects with a
// row loop of their own use too) and the row copy that effects build on.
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

// Makes result row y in lpRow, the host's row buffer: 1 to store it, 0 to
// leave the result row as it is.
typedef INT (*EffectRowProc)(FxContext* lpContext, LONG y, BYTE* lpRow);

// An effect's row loop under the host's selection discipline: the selection
// is remembered before the first call and restored on every way out; before
// each row the host hears the progress (and may cancel), the source is
// selected while the row is made and the result while it is stored. With
// fSourceCache the source is selected and the source cache started over the
// region first. 1 when every row was done; 0 when the user cancelled or the
// host refused a row.
INT RunEffectRows(FxContext* lpContext, INT fSourceCache, EffectRowProc lpfnRow);

INT RunRowTransform(FxContext* lpContext, RowTransformProc lpfnProc);
INT CopyImageRow(const RowSpan* lpSpan, BYTE* lpDest, INT n);
