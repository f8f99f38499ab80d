// The Threshold settings: 0 at load; the panel's initialisation sets the
// defaults.
#include "effects/threshold/threshold_settings.h"

INT nThresholdRedCyan;
INT nThresholdGreenMagenta;
INT nThresholdBlueYellow;
INT fLocked;
