// The row frame the three Wind methods share, and the scan in the wind's
// direction.
#pragma once

#include <cstddef>

#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_settings.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/fx_context.h"

// A method's work on one row: fills lpRow, the host's row buffer, with the
// cPixels pixels of the region's columns from lpSource, the source row the
// cache holds (the frame's first read made it fetch the row, and the frame
// counts the method's reads as the cache would). lpSource is NULL and
// cPixels 0 for a region without columns.
typedef void (*WindRowProc)(const BYTE* lpSource, BYTE* lpRow, size_t cPixels, INT nBytesPerPixel);

// The whole run: the host's selection saved and restored on every way out,
// Progress before each row, the row stored with PutRow. 1 when every row
// was stored; 0 when the user cancelled or the host refused a row.
INT RunWindRows(FxContext* lpContext, WindRowProc lpfnRow);

// The way a row is scanned, read afresh for every row: from the left (+1)
// when the wind blows to the right, from the right (-1) otherwise.
inline LONG WindScanStep(void)
{
    return nWindDirection == IDC_DIRECTION_RIGHT ? 1 : -1;
}
