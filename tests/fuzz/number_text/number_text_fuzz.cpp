// The number-text readers on arbitrary text of at most 255 characters (the
// longest control text a panel reads), each in a buffer of its exact size;
// the first byte picks the decimal separator. The value read back from
// FixedToText must be the value written, to the 4 decimals it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/util/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char separator = data[0] == 0 ? '.' : static_cast<char>(data[0]);
    ++data;
    --size;
    if (size > 255) size = 255;
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    chDecimalSeparator = separator;
    const LONG fixed = TextToFixed(text.data());
    const INT whole = TextToInt(text.data());
    if (whole > 32767 || whole < -32767) std::abort();
    HexTextToInt(text.data());
    BYTE rgb[3];
    std::vector<char> writable = text;
    TextToRgb(writable.data(), rgb);

    // Within the documented range, written and read back.
    if (fixed > -(LONG{32767} << 16) && fixed < (LONG{32767} << 16)) {
        std::vector<char> out(13);
        FixedToText(fixed, out.data(), 4);
        const LONG again = TextToFixed(out.data());
        // 4 decimals keep the value to within 1/10000 (7 of 65536 steps).
        const LONG diff = again > fixed ? again - fixed : fixed - again;
        if (separator != '-' && (separator < '0' || separator > '9') && diff > 7) std::abort();
    }
    std::vector<char> rgbText(12);
    RgbToText(rgb, rgbText.data());
    return 0;
}
