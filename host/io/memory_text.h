// Amounts of memory as fx's messages say them.
#pragma once

#include <cstdint>
#include <string>

namespace fx::io {

// What something needs, rounded up: in MiB, or in KiB below one MiB.
std::string memoryNeeded(std::uint64_t bytes);

// A limit as it was set: in MiB or KiB where it is a whole number of them,
// else in bytes, so that a limit is never said as less than it is.
std::string memoryLimit(std::uint64_t bytes);

}  // namespace fx::io
