// Threshold's processing: the row procedure that maps every channel of
// every pixel through the channel maps.
#pragma once

#include "framework/plugin/row_driver.h"

// Builds a run's maps: all four reset to the identity, each channel's map
// given its threshold (percent), then composed. Once per run, before the
// first row.
void BuildThresholdMaps(INT nRedCyan, INT nGreenMagenta, INT nBlueYellow);

// Composes the master map and each channel's map into one table per
// channel, and the tables a grey byte and a 15-bit word go through whole.
// Once per run, after the maps are built and before the first row.
void ComposeThresholdMaps(void);

// The RowTransformProc of the Threshold run, through the composed tables;
// always 1.
INT ThresholdMapRow(INT x0, INT y, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel,
                    const BYTE* lpBackground);
