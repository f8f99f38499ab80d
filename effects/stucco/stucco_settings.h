// The Stucco panel's settings, kept by its dialog procedure and read by each
// run where it uses them.
#pragma once

#include "platform/win16/win16.h"

extern INT idLightDirection;   // the checked direction button, 210..217
extern INT nCrackSpacing;      // pixels between crack bands, 0..100
extern INT nCrackDepth;        // how densely crack lines leave points, 0..10
extern INT nStuccoBrightness;  // picks how much a crack darkens, 1..10
