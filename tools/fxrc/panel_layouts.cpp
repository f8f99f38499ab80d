// The layout combinations that the templates use, by number and by the name
// of what each lays out. The host library reads these bytes; the plug-ins
// carry them unchanged. Byte 9 (offset 5 here) is the flags byte, which the
// compiler also derives from the item and checks.
#include <stdexcept>
#include <string_view>

#include "tools/fxrc/panel_compiler.h"

namespace fxrc {
namespace {

struct LayoutRow {
    const char* name;    // what a .panel file may write instead of the number
    std::uint8_t b[6];   // bytes 4 to 9
    std::int16_t w[10];  // words at 10, 12, ..., 28
};

constexpr LayoutRow kRows[kLayoutCount] = {
    // 1: the root item
    {"panel", {0x04, 0x04, 0x00, 0x05, 0x00, 0x18}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 2: the title's help button
    {"help-button", {0x04, 0x00, 0x00, 0x50, 0x01, 0x08}, {1, 1, 0, 0, 0, 0, 0, 12, 0, 0}},
    // 3: the frame around everything below the title
    {"outer-frame", {0x04, 0x04, 0x00, 0x55, 0x00, 0x08}, {1, 1, 3, 3, 0, 0, 0, 0, 0, 0}},
    // 4: an empty control that keeps a little room
    {"spacer", {0x00, 0x00, 0x00, 0x00, 0x0F, 0x08}, {-1, -1, 0, 0, 0, 0, 1, 1, 0, 0}},
    // 5: a framed section: a caption-box, then its buttons side by side
    {"button-section", {0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}},
    // 6: a caption above its caption-line
    {"caption-box", {0x00, 0x01, 0x00, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 7: a section's caption text
    {"caption", {0x00, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},
    // 8: the rule under a caption
    {"caption-line", {0x03, 0x00, 0x00, 0x00, 0x03, 0x08}, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0}},
    // 9: a button showing a bitmap face
    {"picture-button", {0x00, 0x01, 0x00, 0x00, 0x00, 0x28}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 10: a framed section of slider-captions and their sliders, stacked
    {"slider-section", {0x04, 0x00, 0x00, 0x55, 0x00, 0x08}, {3, 3, 2, 2, 0, 0, 0, 0, 0, 0}},
    // 11: a slider's caption text
    {"slider-caption", {0x00, 0x00, 0x00, 0x50, 0x01, 0x08}, {1, 1, 0, 0, 0, 0, 0, 8, 0, 0}},
    // 12: a slider beside its read-out, a little apart
    {"slider-row", {0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 13: a slider
    {"slider", {0x04, 0x00, 0x00, 0x50, 0x01, 0x28}, {3, 3, 0, 0, 0, 0, 0, 8, 0, 0}},
    // 14: a slider's value text, centred
    {"read-out", {0x01, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},
    // 15: items side by side with no gaps, across the parent's breadth
    {"stretched-row", {0x04, 0x00, 0x01, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 16: rows of picture buttons, stacked with no gaps
    {"button-grid", {0x00, 0x00, 0x00, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 17: one row of a button-grid
    {"button-grid-row", {0x00, 0x00, 0x01, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 18: items stacked, across the parent's breadth
    {"column", {0x04, 0x00, 0x00, 0x45, 0x00, 0x08}, {3, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 19: a caption across a column's breadth
    {"column-caption", {0x04, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},
    // 20: a framed section with its caption in the frame, items stacked (radio buttons)
    {"labelled-section", {0x04, 0x00, 0x00, 0x55, 0x00, 0x08}, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}},
    // 21: items side by side with gaps, across the parent's breadth
    {"spaced-row", {0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 22: a colour sample
    {"colour-swatch", {0x00, 0x00, 0x00, 0x00, 0x05, 0x28}, {-1, -1, 0, 0, 0, 0, 6, 6, 0, 0}},
    // 23: items side by side, centred
    {"centred-row", {0x01, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 24: a radio button
    {"radio-button", {0x04, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, 1, 0, 0, 0, 0, 0, 8, 0, 0}},
};

// Flattens each row into item order, low byte of a word first, whatever the byte order of the
// machine that builds it.
constexpr std::array<LayoutBytes, kLayoutCount> expand()
{
    std::array<LayoutBytes, kLayoutCount> all{};
    for (int n = 0; n < kLayoutCount; ++n) {
        for (int i = 0; i < 6; ++i) all[n][i] = kRows[n].b[i];
        for (int i = 0; i < 10; ++i) {
            // The unsigned cast turns -1 into 0xFFFF, so that both halves come out as 0xFF.
            const auto w = static_cast<std::uint16_t>(kRows[n].w[i]);
            // Word i starts at offset 6 + 2 * i. In layout 2, word 7 is 12 and gives 0x0C, 0x00 at
            // offsets 20 and 21, which are item bytes 24 and 25.
            all[n][6 + 2 * i] = static_cast<std::uint8_t>(w & 0xFF);
            all[n][7 + 2 * i] = static_cast<std::uint8_t>(w >> 8);
        }
    }
    return all;
}

// Built at compile time with static lifetime, so the references that layoutBytes returns stay
// valid.
constexpr std::array<LayoutBytes, kLayoutCount> kLayouts = expand();

}  // namespace

std::optional<int> layoutNamed(std::string_view name)
{
    for (int n = 0; n < kLayoutCount; ++n)
        if (name == kRows[n].name) return n + 1;
    return std::nullopt;
}

const LayoutBytes& layoutBytes(int layout)
{
    // The check comes before the subtraction, because layout 0 would otherwise wrap to a huge
    // index. The exception carries no file or line.
    if (layout < 1 || layout > kLayoutCount) throw std::out_of_range("no such layout");
    return kLayouts[static_cast<std::size_t>(layout - 1)];
}

}  // namespace fxrc
