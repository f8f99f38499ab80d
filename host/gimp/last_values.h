// A filter's last values, kept by GIMP for the session (gimp_set_data
// under the procedure's name), so that Repeat and Re-show take them.
#pragma once

#include <optional>
#include <string_view>

#include "host/gimp/filter_values.h"

namespace fx::gimp {

void keepValues(std::string_view effect, const FilterValues& values);
// Nothing before the effect's first run.
std::optional<FilterValues> lastValues(std::string_view effect);

}  // namespace fx::gimp
