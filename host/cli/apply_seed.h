// The seed of one fx apply run: the clock the effect seeds from is fixed at
// it, so the run can be made again.
#pragma once

#include <cstdint>

#include "host/cli/apply_options.h"

namespace fx::cli {

// --seed's value, else the clock's time now.
std::int32_t chooseSeed(const ApplySettings& settings);

// Says "seed N" on stderr when the clock chose it for an effect that draws
// random numbers, unless --quiet. The clock is fixed at the seed either way.
void announceSeed(const ApplySettings& settings, std::int32_t seed);

}  // namespace fx::cli
