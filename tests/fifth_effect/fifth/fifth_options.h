// fx's options for Fifth: --amount moves the one slider.
#pragma once

#include "effects/fifth/fifth_ids.h"
#include "effects/option_rows.h"

namespace fx::effects::fifth {

inline constexpr OptionRow kRows[] = {
    {.name = "amount",
     .help = "how far each channel goes towards its inverse, in percent",
     .sliderId = ID_AMOUNT,
     .helpMin = FIFTH_AMOUNT_MIN,
     .helpMax = FIFTH_AMOUNT_MAX,
     .helpDefault = FIFTH_AMOUNT_DEFAULT,
     .unit = "%"},
};

// Each pixel is recoloured where it stands, one row after the other.
inline constexpr EffectRows kOptions{
    .rows = kRows, .usesSeed = false, .rowStores = RowStores::InOrder, .movesPixels = false};

}  // namespace fx::effects::fifth
