// fx's options for Threshold: --level moves the first slider with Lock
// checked, so the panel moves all three; the per-channel options click Unlock
// and move one slider each.
#pragma once

#include "effects/option_rows.h"
#include "effects/threshold/threshold_ids.h"

namespace fx::effects::threshold {

inline constexpr OptionRow kRows[] = {
    {.name = "level",
     .help = "threshold of all three channels together, in percent",
     .modeButtonId = IDC_LOCK,
     .modeButtonName = "Lock",
     .sliderId = IDC_SLIDER_RED_CYAN,
     .helpMin = THRESHOLD_PERCENT_MIN,
     .helpMax = THRESHOLD_PERCENT_MAX,
     .helpDefault = THRESHOLD_PERCENT_DEFAULT,
     .unit = "%"},
    {.name = "red-cyan",
     .help = "red/cyan threshold alone, in percent",
     .modeButtonId = IDC_UNLOCK,
     .modeButtonName = "Unlock",
     .sliderId = IDC_SLIDER_RED_CYAN,
     .helpMin = THRESHOLD_PERCENT_MIN,
     .helpMax = THRESHOLD_PERCENT_MAX,
     .helpDefault = THRESHOLD_PERCENT_DEFAULT,
     .unit = "%"},
    {.name = "green-magenta",
     .help = "green/magenta threshold alone, in percent",
     .modeButtonId = IDC_UNLOCK,
     .modeButtonName = "Unlock",
     .sliderId = IDC_SLIDER_GREEN_MAGENTA,
     .helpMin = THRESHOLD_PERCENT_MIN,
     .helpMax = THRESHOLD_PERCENT_MAX,
     .helpDefault = THRESHOLD_PERCENT_DEFAULT,
     .unit = "%"},
    {.name = "blue-yellow",
     .help = "blue/yellow threshold alone, in percent",
     .modeButtonId = IDC_UNLOCK,
     .modeButtonName = "Unlock",
     .sliderId = IDC_SLIDER_BLUE_YELLOW,
     .helpMin = THRESHOLD_PERCENT_MIN,
     .helpMax = THRESHOLD_PERCENT_MAX,
     .helpDefault = THRESHOLD_PERCENT_DEFAULT,
     .unit = "%"},
};

// Each pixel is recoloured where it stands; at 0 % every channel keeps its
// values.
inline constexpr EffectRows kOptions{.rows = kRows,
                                     .usesSeed = false,
                                     .rowStores = RowStores::InOrder,
                                     .movesPixels = false,
                                     .defaultsChangeNothing = true};

}  // namespace fx::effects::threshold
