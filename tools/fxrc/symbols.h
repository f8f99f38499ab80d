// Named numbers from an effect's ids header, so that the resource script and
// the panel template name controls, bitmaps and ranges as the code does.
//   #define IDC_LOCK 11601      // a comment
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fxrc {

using Symbols = std::map<std::string, std::int64_t, std::less<>>;

// Adds the header's `#define NAME NUMBER` lines to `symbols`. Blank lines,
// comments and `#pragma once` are skipped; any other line, and a name given
// a second, different value, throw Error ("file:line: message").
void readSymbolHeader(std::string_view text, const std::string& fileName, Symbols& symbols);

// An integer (as parseInteger reads it) or the value of a name in `symbols`.
std::optional<std::int64_t> numberOrSymbol(std::string_view word, const Symbols& symbols);

}  // namespace fxrc
