// fx's options for Wave: the direction and the shape click their picture
// buttons, the amplitude moves the slider.
#pragma once

#include "effects/option_rows.h"
#include "effects/wave/wave_ids.h"

namespace fx::effects::wave {

// Tables pair each option word with a button id and the amplitude with a slider, so an option
// reaches a run through the same settings the panel's controls write.
inline constexpr OptionChoice kDirections[] = {
    {.value = "horizontal", .buttonId = ID_HORIZONTAL},
    {.value = "vertical", .buttonId = ID_VERTICAL},
};

// ID_FLAT is left out because it has no button to click.
inline constexpr OptionChoice kShapes[] = {
    {.value = "smooth", .buttonId = ID_SMOOTH},
    {.value = "square", .buttonId = ID_SQUARE},
    {.value = "triangular", .buttonId = ID_TRIANGULAR},
};

// The help defaults repeat what InitWavePanel sets, so a change to one needs the other.
inline constexpr OptionRow kRows[] = {
    {.name = "direction",
     .help = "which way the wave runs: across (columns move up and down) or down (rows move sideways)",
     .choices = kDirections,
     .helpDefaultButton = ID_VERTICAL},
    {.name = "shape", .help = "the wave's shape", .choices = kShapes, .helpDefaultButton = ID_SMOOTH},
    {.name = "amplitude",
     .help = "the wave's amplitude, in pixels",
     .sliderId = ID_AMPLITUDE,
     .helpMin = WAVE_AMPLITUDE_MIN,
     .helpMax = WAVE_AMPLITUDE_MAX,
     .helpDefault = WAVE_AMPLITUDE_DEFAULT},
};

// Every result pixel is a source pixel displaced: it moves pixels.
inline constexpr EffectRows kOptions{
    .rows = kRows, .usesSeed = false, .rowStores = RowStores::InOrder, .movesPixels = true};

}  // namespace fx::effects::wave
