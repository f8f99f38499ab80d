// Picture-button bitmaps from text art (.face): 4-bit DIBs with the standard
// 16-colour palette.
//
// A plain .face holds a 16 x 16 glyph ('#' glyph, '.' background), from which
// three faces are composed side by side (48 x 16): raised, pressed, and a
// dark face with the glyph in white. A .face that starts with the setting
// "single" holds one 16 x 16 face in palette letters instead (see faces.cpp).
#pragma once

#include <string>
#include <string_view>

#include "tools/fxrc/bytes.h"

namespace fxrc {

// Palette indices of the standard 16 colours.
enum : std::uint8_t {
    VGA_BLACK = 0,
    VGA_DARK_RED,
    VGA_DARK_GREEN,
    VGA_DARK_YELLOW,
    VGA_DARK_BLUE,
    VGA_DARK_MAGENTA,
    VGA_DARK_CYAN,
    VGA_LIGHT_GREY,
    VGA_DARK_GREY,
    VGA_RED,
    VGA_GREEN,
    VGA_YELLOW,
    VGA_BLUE,
    VGA_MAGENTA,
    VGA_CYAN,
    VGA_WHITE
};

// The DIB (BITMAPINFOHEADER, palette, bottom-up rows), unpadded. Throws Error.
Bytes compileFace(std::string_view text, const std::string& fileName);

}  // namespace fxrc
