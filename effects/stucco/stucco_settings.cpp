// The Stucco settings: 0 at load; the panel's initialisation sets the
// defaults.
#include "effects/stucco/stucco_settings.h"

INT idLightDirection;
INT nCrackSpacing;
INT nCrackDepth;
INT nStuccoBrightness;
