// The Fifth panel's setting, kept by its dialog procedure and read by each
// run.
#pragma once

#include "platform/win16/win16.h"

extern INT nFifthAmount;  // percent, the slider's position
