// A region as the user writes it: WxH+X+Y, or WxH at the top left.
#pragma once

#include <string_view>

#include "host/run/effect_run.h"

namespace fx::run {

// Throws SettingRefused naming --region on a malformed rectangle.
RegionSpec parseRegion(std::string_view text);

}  // namespace fx::run
