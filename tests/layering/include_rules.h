// Which folder of the tree may include which: the layers and their one-way
// edges, as docs/ARCHITECTURE.md gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fx::layering {

// Why `file` (a path from the project root) may not include `header` (as
// written between the quotes, from the project root), or nothing when it may.
std::optional<std::string> forbiddenInclude(std::string_view file, std::string_view header);

}  // namespace fx::layering
