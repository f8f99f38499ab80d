// fx's options for Stucco: --light clicks one of the eight direction
// buttons; the three sliders are moved by name. Stucco draws random numbers
// for its cracks, so fx reports the seed of a run.
#pragma once

#include "effects/option_rows.h"
#include "effects/stucco/stucco_ids.h"

namespace fx::effects::stucco {

inline constexpr OptionChoice kLightChoices[] = {
    {"top-left", ID_LIGHT_TOP_LEFT},   {"top", ID_LIGHT_TOP},
    {"top-right", ID_LIGHT_TOP_RIGHT}, {"left", ID_LIGHT_LEFT},
    {"right", ID_LIGHT_RIGHT},         {"bottom-left", ID_LIGHT_BOTTOM_LEFT},
    {"bottom", ID_LIGHT_BOTTOM},       {"bottom-right", ID_LIGHT_BOTTOM_RIGHT},
};

inline constexpr OptionRow kRows[] = {
    {.name = "light",
     .help = "the direction the light comes from",
     .choices = kLightChoices,
     .helpDefaultButton = LIGHT_DIRECTION_DEFAULT},
    {.name = "brightness",
     .help = "how bright the cracks stay, 1 darkest",
     .sliderId = ID_BRIGHTNESS,
     .helpMin = BRIGHTNESS_MIN,
     .helpMax = BRIGHTNESS_MAX,
     .helpDefault = BRIGHTNESS_DEFAULT},
    {.name = "spacing",
     .help = "distance between crack bands, in pixels",
     .sliderId = ID_CRACK_SPACING,
     .helpMin = CRACK_SPACING_MIN,
     .helpMax = CRACK_SPACING_MAX,
     .helpDefault = CRACK_SPACING_DEFAULT},
    {.name = "depth",
     .help = "how densely the cracks are drawn",
     .sliderId = ID_CRACK_DEPTH,
     .helpMin = CRACK_DEPTH_MIN,
     .helpMax = CRACK_DEPTH_MAX,
     .helpDefault = CRACK_DEPTH_DEFAULT},
};

// The plane is worked in the result image before the shading pass, the
// first to read the source, stores each row over its plane row. Pixels are
// shaded where they stand.
inline constexpr EffectRows kOptions{
    .rows = kRows, .usesSeed = true, .rowStores = RowStores::InOrderOnceSourceRead, .movesPixels = false};

}  // namespace fx::effects::stucco
