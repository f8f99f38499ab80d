// The calendar clock that seeding reads; the host can fix it so that a run
// is reproducible.
#include <ctime>
#include <optional>

#include "platform/win16/host_api.h"
#include "platform/win16/win16.h"

namespace {
std::optional<int32_t> fixedSeconds;
}

void win16::fixClock(std::optional<int32_t> seconds)
{
    fixedSeconds = seconds;
}

extern "C" LONG Win16Time(void)
{
    if (fixedSeconds) return *fixedSeconds;
    // Seconds since 1970 in 32 bits, as the original's time() gave them.
    return static_cast<LONG>(static_cast<uint32_t>(std::time(nullptr)));
}
