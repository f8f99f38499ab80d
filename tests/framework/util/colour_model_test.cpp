// The colour model's figures, both directions and on 15-bit pixels.
#include "framework/util/colour_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/plugin/exports.h"

// The framework's activation code, which Expand555's module brings in, names
// the effect's dialog procedure; this test opens no panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace {

// Holds a byte triple, a single lightness or a 16-bit pixel, so that rows for different functions
// can be compared in one loop.
typedef std::vector<int> Values;

Values Hls(BYTE c0, BYTE c1, BYTE c2)
{
    // The fourth byte is a guard that must still be 0xEE after the call; the same fill in the
    // first three keeps an output that was not written from passing as 0.
    BYTE ab[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    RgbToHls(c0, c1, c2, ab);
    EXPECT_EQ(ab[3], 0xEE) << "written past the triple";
    return {ab[0], ab[1], ab[2]};
}

// Takes hue, saturation and lightness in the order in which Hls returns them, so figures from one
// direction can be used as input to the other.
Values Rgb(BYTE bHue, BYTE bSaturation, BYTE bLightness)
{
    BYTE ab[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    HlsToRgb(bHue, bSaturation, bLightness, ab);
    EXPECT_EQ(ab[3], 0xEE) << "written past the triple";
    return {ab[0], ab[1], ab[2]};
}

// 0x168A, for example, has the fields 10, 20 and 5, which expand to 80, 160 and 40, so its figures
// must equal those of Hls(80, 160, 40).
Values HlsOf555(WORD wPixel)
{
    BYTE ab[3] = {0xEE, 0xEE, 0xEE};
    Pixel555ToHls(wPixel, ab);
    return {ab[0], ab[1], ab[2]};
}

// Hue 14, saturation 153 and lightness 125 give 200, 100, 50; cut to five bits these are 25, 12
// and 6, packed as 0x1999.
Values Pixel555Of(BYTE bHue, BYTE bSaturation, BYTE bLightness)
{
    const BYTE ab[3] = {bHue, bSaturation, bLightness};
    // The word is compared whole, so a set bit 15 would fail a row even with the three fields
    // right.
    return {HlsToPixel555(ab)};
}

// Hue has 252 steps, 42 to a sextant, and divisions drop their remainder. For 200, 100, 50 the
// lightness is (200 + 50) / 2 = 125, the saturation 150 * 255 / 250 = 153 and the hue 42 * (100 -
// 50) / 150 = 14. For 255, 0, 255 the hue comes to -42, and adding 252 gives 210.
TEST(ColourModel, Figures)
{
    // Going back, lightness 125 and saturation 153 give a spread of 125 * 153 / 255 = 75, so hi is
    // 200 and lo is 50; hue 14 puts the middle channel at 50 + 150 * 14 / 42 = 100. For lightness
    // 200 and saturation 251 the spread is 55 * 251 / 255 = 54, so lo is 146 and hi 254, which is
    // raised to 255.
    struct {
        const char* pszWhat;
        // Building the table calls nothing; the conversions, and the guard checks inside Hls and
        // Rgb, run in the loop after it.
        std::function<Values()> lpfn;
        Values want;
    } aCases[] = {
        // RgbToHls: (hue, saturation, lightness)
        {"pure channel 0", [] { return Hls(255, 0, 0); }, {0, 255, 127}},
        {"pure channel 1", [] { return Hls(0, 255, 0); }, {84, 255, 127}},
        {"pure channel 2", [] { return Hls(0, 0, 255); }, {168, 255, 127}},
        {"0 + 1, a tie that goes to channel 0", [] { return Hls(255, 255, 0); }, {42, 255, 127}},
        {"1 + 2, a tie that goes to channel 1", [] { return Hls(0, 255, 255); }, {126, 255, 127}},
        {"2 + 0, negative hue wraps", [] { return Hls(255, 0, 255); }, {210, 255, 127}},
        {"hue division truncates toward zero", [] { return Hls(255, 0, 1); }, {0, 255, 127}},
        {"grey", [] { return Hls(128, 128, 128); }, {0, 0, 128}},
        {"black", [] { return Hls(0, 0, 0); }, {0, 0, 0}},
        {"white", [] { return Hls(255, 255, 255); }, {0, 0, 255}},
        {"a light colour mirrors the sum", [] { return Hls(255, 128, 128); }, {0, 255, 191}},
        {"200, 100, 50", [] { return Hls(200, 100, 50); }, {14, 153, 125}},
        {"hue in the second sextant", [] { return Hls(80, 160, 40); }, {70, 153, 100}},
        // HlsToRgb
        {"back to pure channel 0: hi 254 becomes 255", [] { return Rgb(0, 255, 127); }, {255, 0, 0}},
        {"back to 200, 100, 50", [] { return Rgb(14, 153, 125); }, {200, 100, 50}},
        {"saturation 0 is grey", [] { return Rgb(100, 0, 77); }, {77, 77, 77}},
        {"hue 21", [] { return Rgb(21, 255, 127); }, {255, 127, 0}},
        {"hue 42", [] { return Rgb(42, 255, 127); }, {255, 255, 0}},
        {"hue 84", [] { return Rgb(84, 255, 127); }, {0, 255, 0}},
        {"hue 126", [] { return Rgb(126, 255, 127); }, {0, 255, 255}},
        {"hue 168", [] { return Rgb(168, 255, 127); }, {0, 0, 255}},
        {"hue 210", [] { return Rgb(210, 255, 127); }, {255, 0, 255}},
        {"hue 0", [] { return Rgb(0, 153, 125); }, {200, 50, 50}},
        {"hue 252 is hue 0", [] { return Rgb(252, 153, 125); }, {200, 50, 50}},
        {"hue 1", [] { return Rgb(1, 153, 125); }, {200, 53, 50}},
        {"hue 253 is hue 1", [] { return Rgb(253, 153, 125); }, {200, 53, 50}},
        {"hue 255 is hue 3", [] { return Rgb(255, 153, 125); }, {200, 60, 50}},
        {"light: room is 255 - L", [] { return Rgb(0, 255, 200); }, {255, 145, 145}},
        {"lo 1 becomes 0", [] { return Rgb(0, 253, 100); }, {199, 0, 0}},
        {"hi 254 becomes 255", [] { return Rgb(0, 251, 200); }, {255, 146, 146}},
        // 15-bit pixels
        {"Lightness555 all fields 31", [] { return Values{Lightness555(0x7FFF)}; }, {255}},
        {"Lightness555 ignores bit 15", [] { return Values{Lightness555(0x8000)}; }, {0}},
        {"Lightness555 all fields 1", [] { return Values{Lightness555(0x0421)}; }, {8}},
        {"Lightness555 80, 160, 40", [] { return Values{Lightness555(0x168A)}; }, {100}},
        {"Pixel555ToHls channel 2 full", [] { return HlsOf555(0x7C00); }, {168, 255, 127}},
        {"Pixel555ToHls 80, 160, 40", [] { return HlsOf555(0x168A); }, {70, 153, 100}},
        {"Pixel555ToHls ignores bit 15", [] { return HlsOf555(0xFFFF); }, {0, 0, 255}},
        {"HlsToPixel555 channel 0 full", [] { return Pixel555Of(0, 255, 127); }, {0x001F}},
        {"HlsToPixel555 200, 100, 50", [] { return Pixel555Of(14, 153, 125); }, {0x1999}},
        {"HlsToPixel555 white, bit 15 clear", [] { return Pixel555Of(0, 0, 255); }, {0x7FFF}},
        {"HlsToPixel555 channel 2 full", [] { return Pixel555Of(168, 255, 127); }, {0x7C00}},
    };
    for (const auto& c : aCases) EXPECT_EQ(c.lpfn(), c.want) << c.pszWhat;
}

}  // namespace
