// fx's options for Wind: --method and --direction click the panel's method
// and direction buttons. The methods draw random numbers, so fx reports the
// seed of a run.
#pragma once

#include "effects/option_rows.h"
#include "effects/wind/wind_ids.h"

namespace fx::effects::wind {

inline constexpr OptionChoice kMethodChoices[] = {
    {"wind", IDC_METHOD_WIND},
    {"blast", IDC_METHOD_BLAST},
    {"stagger", IDC_METHOD_STAGGER},
};

inline constexpr OptionChoice kDirectionChoices[] = {
    {"left", IDC_DIRECTION_LEFT},
    {"right", IDC_DIRECTION_RIGHT},
};

inline constexpr OptionRow kRows[] = {
    {.name = "method",
     .help = "fading streaks (wind), solid streaks (blast) or shifted rows (stagger)",
     .choices = kMethodChoices,
     .helpDefaultButton = IDC_METHOD_WIND},
    {.name = "direction",
     .help = "the way the wind blows",
     .choices = kDirectionChoices,
     .helpDefaultButton = IDC_DIRECTION_LEFT},
};

// Every method carries pixels downwind: it moves pixels.
inline constexpr EffectRows kOptions{
    .rows = kRows, .usesSeed = true, .rowStores = RowStores::InOrder, .movesPixels = true};

}  // namespace fx::effects::wind
