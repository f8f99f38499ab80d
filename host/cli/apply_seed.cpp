#include "host/cli/apply_seed.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/run/effect_options.h"
#include "host/run/whole_number.h"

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
    std::uint16_t drawn = 0;
    ssize_t got = 0;
    do {
        got = ::getrandom(&drawn, sizeof drawn, 0);
    } while (got < 0 && errno == EINTR);
    // Without the system's source (a kernel too old for it), the library's.
    if (got != static_cast<ssize_t>(sizeof drawn)) drawn = static_cast<std::uint16_t>(std::random_device()());
    return drawn;
}

bool tellsSeed(const ApplySettings& settings)
{
    return !settings.seed && !settings.quiet && run::usesSeed(effectKey(settings.effect));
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
