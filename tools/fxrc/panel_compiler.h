// The settings-panel template (.panel source -> the type 256 item stream).
//
// One item a line; two spaces of indentation per level; '#' starts a comment.
//   panel layout=1 text-class=-6 style=0x00,S id=0 ""
//     control push-button layout=2 text-class=-6 style=0x00,G,T id=30000 "Help"
//     group frame layout=3 text-class=-6 style=0x15 id=0 ""
//       control slider layout=13 text-class=-6 style=0x01,G,T id=ID_AMPLITUDE "" data=0,1,100,1,10,10
// A level closes (an end item) when the indentation falls back, and
// everything still open closes at the end of the file.
#pragma once

#include <array>
#include <cstdint>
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

// The item stream, without padding. Numbers may be written as names from
// `symbols`. Throws Error ("file:line: message").
Bytes compilePanel(std::string_view text, const std::string& fileName, const Symbols& symbols = {});

}  // namespace fxrc
