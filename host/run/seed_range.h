// The seeds a run takes: the plug-ins seed from the clock's low 16 bits.
#pragma once

#include <cstdint>

namespace fx::run {

inline constexpr std::int32_t kMostSeed = 65535;

// A seed in 0..kMostSeed from the system's random source.
std::int32_t drawSeed();

}  // namespace fx::run
