// The Wind panel's settings, kept by its dialog procedure: the method is read
// once by each run, the direction afresh for every row.
#pragma once

#include "platform/win16/win16.h"

extern INT nWindMethod;     // IDC_METHOD_WIND, _BLAST or _STAGGER; 0 until the panel is initialised
extern INT nWindDirection;  // IDC_DIRECTION_RIGHT blows to the right; any other value to the left
