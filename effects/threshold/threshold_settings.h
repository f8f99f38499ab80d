// The Threshold panel's settings, kept by its dialog procedure and read once
// by each run.
#pragma once

#include "platform/win16/win16.h"

extern INT nThresholdRedCyan;       // percent, 0..100; pixel byte 0
extern INT nThresholdGreenMagenta;  // pixel byte 1
extern INT nThresholdBlueYellow;    // pixel byte 2
extern INT fLocked;                 // 1: the three sliders move together
