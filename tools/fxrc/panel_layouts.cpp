// The layout combinations that the templates use. The host library reads
// these bytes; the plug-ins carry them unchanged. Byte 9 (offset 5 here) is
// the flags byte, which the compiler also derives from the item and checks.
#include <stdexcept>

#include "tools/fxrc/panel_compiler.h"

namespace fxrc {
namespace {

// Bytes and signed words sit apart so that the table can state -1 as a word. Six bytes and ten
// words of two bytes make the 26 of LayoutBytes.
struct LayoutRow {
    std::uint8_t b[6];   // bytes 4 to 9
    std::int16_t w[10];  // words at 10, 12, ..., 28
};

// The position is the number: the first row is layout 1, so inserting or moving a row changes what
// the existing panel sources get for `layout=`. A new row goes at the end, with kLayoutCount
// raised to match. A missing row would still compile and leave zeros.
constexpr LayoutRow kRows[kLayoutCount] = {
    {{0x04, 0x04, 0x00, 0x05, 0x00, 0x18}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 1
    {{0x04, 0x00, 0x00, 0x50, 0x01, 0x08}, {1, 1, 0, 0, 0, 0, 0, 12, 0, 0}},   // 2
    {{0x04, 0x04, 0x00, 0x55, 0x00, 0x08}, {1, 1, 3, 3, 0, 0, 0, 0, 0, 0}},    // 3
    {{0x00, 0x00, 0x00, 0x00, 0x0F, 0x08}, {-1, -1, 0, 0, 0, 0, 1, 1, 0, 0}},  // 4
    {{0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}},    // 5
    {{0x00, 0x01, 0x00, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},    // 6
    {{0x00, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},   // 7
    {{0x03, 0x00, 0x00, 0x00, 0x03, 0x08}, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0}},    // 8
    {{0x00, 0x01, 0x00, 0x00, 0x00, 0x28}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 9
    {{0x04, 0x00, 0x00, 0x55, 0x00, 0x08}, {3, 3, 2, 2, 0, 0, 0, 0, 0, 0}},    // 10
    {{0x00, 0x00, 0x00, 0x50, 0x01, 0x08}, {1, 1, 0, 0, 0, 0, 0, 8, 0, 0}},    // 11
    {{0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},    // 12
    {{0x04, 0x00, 0x00, 0x50, 0x01, 0x28}, {3, 3, 0, 0, 0, 0, 0, 8, 0, 0}},    // 13
    {{0x01, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},   // 14
    {{0x04, 0x00, 0x01, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 15
    {{0x00, 0x00, 0x00, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 16
    {{0x00, 0x00, 0x01, 0x05, 0x00, 0x08}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 17
    {{0x04, 0x00, 0x00, 0x45, 0x00, 0x08}, {3, -1, 0, 0, 0, 0, 0, 0, 0, 0}},   // 18
    {{0x04, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}},   // 19
    {{0x04, 0x00, 0x00, 0x55, 0x00, 0x08}, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}},    // 20
    {{0x04, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},    // 21
    {{0x00, 0x00, 0x00, 0x00, 0x05, 0x28}, {-1, -1, 0, 0, 0, 0, 6, 6, 0, 0}},  // 22
    {{0x01, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}},    // 23
    {{0x04, 0x00, 0x00, 0x40, 0x01, 0x08}, {3, 1, 0, 0, 0, 0, 0, 8, 0, 0}},    // 24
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

const LayoutBytes& layoutBytes(int layout)
{
    // The check comes before the subtraction, because layout 0 would otherwise wrap to a huge
    // index. The exception carries no file or line.
    if (layout < 1 || layout > kLayoutCount) throw std::out_of_range("no such layout");
    return kLayouts[static_cast<std::size_t>(layout - 1)];
}

}  // namespace fxrc
