// The help cursor from text art: a 32 x 32 monochrome cursor written as a
// Windows 3.x RT_CURSOR image and the RT_GROUP_CURSOR directory naming it.
//
// Source: a setting "hotspot X Y" and 32 rows of 32 pixels:
//   '#' black, 'o' white, '.' transparent (the screen shows through).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/fxrc/bytes.h"

namespace fxrc {

struct CursorResources {
    Bytes image;  // hot spot words, BITMAPINFOHEADER (height doubled), palette, XOR mask, AND mask
    Bytes group;  // cursor directory with one entry naming `imageId`
};

// Unpadded. Throws Error.
CursorResources compileCursor(std::string_view text, const std::string& fileName, std::uint16_t imageId);

}  // namespace fxrc
