// What fx serve reads of an image unless told otherwise (--limit-pixels,
// --limit-memory): fewer pixels than fx apply, since each of up to eight
// sessions' workers holds an image, its preview and a result at once.
#pragma once

#include <cstdint>

#include "host/io/image_file.h"

namespace fx::web {

inline constexpr io::ReadLimits kServeReadLimits{.maxPixels = std::uint64_t{64} << 20};

}  // namespace fx::web
