// The Fifth setting: 0 at load; the panel's initialisation sets the default.
#include "effects/fifth/fifth_settings.h"

INT nFifthAmount;
