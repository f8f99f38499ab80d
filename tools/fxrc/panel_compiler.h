// The settings-panel template (.panel source -> the type 256 item stream).
//
// One item a line; two spaces of indentation per level; '#' starts a comment.
//   panel layout=panel text-class=default style=plain,S id=0 ""
//     control push-button layout=help-button text-class=default style=plain,G,T id=30000 "Help"
//     group frame layout=outer-frame text-class=default style=outer-frame id=0 ""
//       control slider layout=slider text-class=default style=slider,G,T id=ID_AMPLITUDE "" data=0,1,100,1,10,10
// A level closes (an end item) when the indentation falls back, and
// everything still open closes at the end of the file. Layouts, text
// classes and class styles are written by name (or as the numbers the
// names stand for).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/fxrc/bytes.h"
#include "tools/fxrc/symbols.h"

namespace fxrc {

// Item kinds of the stream.
enum : std::uint16_t { ITEM_END = 0, ITEM_PANEL = 1, ITEM_GROUP = 2, ITEM_CONTROL = 3, ITEM_DATA = 6 };

// Bytes 4 to 29 of a panel, group or control item.
using LayoutBytes = std::array<std::uint8_t, 26>;
// The layout combinations by number (1 to kLayoutCount); throws for others.
inline constexpr int kLayoutCount = 24;
const LayoutBytes& layoutBytes(int layout);
// The number of the layout called `name`, if one is.
std::optional<int> layoutNamed(std::string_view name);

// The item stream, without padding. Numbers may be written as names from
// `symbols`. Throws Error ("file:line: message").
Bytes compilePanel(std::string_view text, const std::string& fileName, const Symbols& symbols = {});

}  // namespace fxrc
