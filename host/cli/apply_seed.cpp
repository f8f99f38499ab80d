/*
 * Takes a given seed before the clock's time, and reports only a seed that the clock supplied.
 */
#include "host/cli/apply_seed.h"

#include "host/cli/effect_options.h"
#include "host/cli/messages.h"
#include "platform/win16/host_api.h"

namespace fx::cli {

std::int32_t chooseSeed(const ApplySettings& settings)
{
    // A given 0 counts, since the optional is tested, not its number.
    return settings.seed ? *settings.seed : Win16Time();
}

void announceSeed(const ApplySettings& settings, std::int32_t seed)
{
    if (!settings.seed && !settings.quiet && usesSeed(effectKey(settings.effect))) errLine("seed {}", seed);
}

}  // namespace fx::cli
