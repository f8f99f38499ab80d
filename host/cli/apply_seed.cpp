#include "host/cli/apply_seed.h"

#include <random>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/effect_options.h"
#include "host/cli/messages.h"
#include "host/cli/whole_number.h"

namespace fx::cli {

std::optional<std::int32_t> parseSeed(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    const auto value = parseWholeIn<std::int32_t>(text, 0, kMostSeed);
    if (!value)
        throw UsageError(fmt::format("--seed: {} (the effects take 16 bits of it)", wholeProblem(text, 0, kMostSeed)));
    return value;
}

std::int32_t chooseSeed(const ApplySettings& settings)
{
    if (settings.seed) return *settings.seed;
    std::random_device source;
    return static_cast<std::int32_t>(source() % (kMostSeed + 1U));
}

bool tellsSeed(const ApplySettings& settings)
{
    return !settings.seed && !settings.quiet && usesSeed(effectKey(settings.effect));
}

void announceSeed(const ApplySettings& settings, std::int32_t seed)
{
    if (tellsSeed(settings)) errLine("seed {}", seed);
}

std::string batchSeedLine(std::int32_t seed, const std::filesystem::path& input)
{
    return fmt::format("seed {} for '{}'", seed, shown(input));
}

}  // namespace fx::cli
