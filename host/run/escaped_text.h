// Text from outside (file names, option values) as messages show it.
#pragma once

#include <string>
#include <string_view>

namespace fx::run {

// `text` with control characters shown as escapes (\n, \t, \x1b), so that a
// name cannot break the line it is printed in.
std::string escaped(std::string_view text);

}  // namespace fx::run
