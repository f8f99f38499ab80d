/*
 * Formats byte counts by integer division in units of 1024, with no state kept between calls.
 */
#include "host/io/memory_text.h"

#include <fmt/format.h>

namespace fx::io {
namespace {
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
}  // namespace

std::string memoryNeeded(std::uint64_t bytes)
{
    // One byte gives "1 KiB"; 1 MiB plus one byte gives "2 MiB".
    if (bytes < kMiB) return fmt::format("{} KiB", (bytes + kKiB - 1) / kKiB);
    return fmt::format("{} MiB", (bytes + kMiB - 1) / kMiB);
}

std::string memoryLimit(std::uint64_t bytes)
{
    // 1.5 MiB is no whole number of MiB, so it reads "1536 KiB".
    if (bytes >= kMiB && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0) return fmt::format("{} KiB", bytes / kKiB);
    return fmt::format("{} bytes", bytes);
}

}  // namespace fx::io
