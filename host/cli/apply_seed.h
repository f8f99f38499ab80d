// The seed of one fx apply run: the clock the effect seeds from is fixed at
// it, so the run can be made again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/cli/apply_options.h"
#include "host/run/seed_range.h"

namespace fx::cli {

using run::kMostSeed;

// --seed's value (0..kMostSeed); nothing when not given. Throws UsageError.
std::optional<std::int32_t> parseSeed(const std::string& text);

// --seed's value, else one from the system's random source, so that runs
// started in the same second (a batch's workers) draw differently.
std::int32_t chooseSeed(const ApplySettings& settings);

// Whether the seed a run chose is to be said: for an effect that draws
// random numbers, without --seed or --quiet.
bool tellsSeed(const ApplySettings& settings);

// Says "seed N" on stderr when tellsSeed. The clock is fixed at the seed
// either way.
void announceSeed(const ApplySettings& settings, std::int32_t seed);

// The line a batch says for one image: "seed N for 'IN'".
std::string batchSeedLine(std::int32_t seed, const std::filesystem::path& input);

}  // namespace fx::cli
