// Wave's offset tables: one period of the wave's displacement, in whole
// pixels, computed once per run so that the per-pixel work is a lookup.
#pragma once

#include "platform/win16/win16.h"

enum : INT {
    WAVE_TABLE_SIZE = 100,  // entries of a table; the longest period it holds
};

// Fills entries 0 to nPeriod - 1 of lpTable for the shape (ID_SMOOTH,
// ID_SQUARE, ID_TRIANGULAR or ID_FLAT; any other value writes nothing), with
// the wait cursor up meanwhile. A period outside 1..WAVE_TABLE_SIZE writes
// nothing.
void BuildWaveTable(INT* lpTable, INT nShape, INT nAmplitude, INT nPeriod);
