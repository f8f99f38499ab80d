// The Wave panel's settings, kept by its dialog procedure and read by each
// run.
#pragma once

#include "platform/win16/win16.h"

extern INT idWaveDirection;  // ID_HORIZONTAL or ID_VERTICAL: the checked direction button
extern INT idWaveShape;      // ID_SMOOTH, ID_SQUARE or ID_TRIANGULAR
extern INT nWaveAmplitude;   // pixels, the slider's position
extern INT nWavePeriod;      // pixels; WAVE_PERIOD once a panel was initialised
