// The Wind settings: 0 at load; the panel's initialisation sets the defaults.
#include "effects/wind/wind_settings.h"

INT nWindMethod;
INT nWindDirection;
