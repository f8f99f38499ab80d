// The Wave settings: 0 at load; the panel's initialisation sets the defaults.
#include "effects/wave/wave_settings.h"

INT idWaveDirection;
INT idWaveShape;
INT nWaveAmplitude;
INT nWavePeriod;
