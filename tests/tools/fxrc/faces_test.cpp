// Button faces composed from text art.
#include <gtest/gtest.h>

#include "tests/tools/fxrc/test_support.h"
#include "tools/fxrc/faces.h"
#include "tools/fxrc/source_text.h"

using namespace fxrc_test;

namespace {

// Compiles button faces from text art and reads single pixels back out of the packed 4-bit bitmap.
// A hand-drawn fixture pins down borders, bevels and glyph placement at chosen points; the padlock
// faces then have their three variants compared pixel by pixel, and a 16-pixel-wide face is
// checked to keep its drawn colours. The tests check the header and palette before the pixels,
// because a pixel value is a palette index and means nothing with another palette.
fxrc::Bytes face(const std::filesystem::path& p)
{
    return fxrc::compileFace(slurp(p), p.string());
}

// Palette indices, not RGB values: LG is the entry checked below as C0C0C0, DG the one checked as
// 808080.
enum { K = 0, Y = 11, LG = 7, DG = 8, W = 15 };

// The size is header, 16 palette entries and 16 rows: 40+64+24*16 = 488 bytes for width 48, and
// 232 for width 16. A failed size assertion leaves this helper but not the calling test.
void expectHeader(const fxrc::Bytes& dib, int width)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) / 2;  // 48 -> 24, 16 -> 8: already 4-aligned
    ASSERT_EQ(dib.size(), 40 + 64 + rowBytes * 16);
    EXPECT_EQ(u32(dib, 0), 40u);
    EXPECT_EQ(u32(dib, 4), static_cast<std::uint32_t>(width));
    EXPECT_EQ(u32(dib, 8), 16u);
    EXPECT_EQ(u16(dib, 12), 1u);
    EXPECT_EQ(u16(dib, 14), 4u);
    EXPECT_EQ(u32(dib, 16), 0u);
    // Standard palette, B G R 0: black, light grey C0C0C0, dark grey 808080, yellow, white.
    EXPECT_EQ(u32(dib, 40 + 4 * 0), 0x000000u);
    EXPECT_EQ(u32(dib, 40 + 4 * 7), 0xC0C0C0u);
    EXPECT_EQ(u32(dib, 40 + 4 * 8), 0x808080u);
    EXPECT_EQ(u32(dib, 40 + 4 * 9), 0xFF0000u);  // red: R in the third byte
    EXPECT_EQ(u32(dib, 40 + 4 * 11), 0xFFFF00u);
    EXPECT_EQ(u32(dib, 40 + 4 * 15), 0xFFFFFFu);
}

}  // namespace

TEST(Faces, ThreeFacesAroundTheGlyph)
{
    const fxrc::Bytes dib = face(fixtures() / "faces/corners.face");
    expectHeader(dib, 48);
    struct Point {
        int x, y, colour;
        const char* what;
    };
    // The faces lie side by side, so 16 is added to x for the pressed face and 32 for the dark
    // one. The glyph pixel at (7,7) must turn up at (24,8) when pressed, and (23,7) must be plain
    // grey again, which tells a moved glyph from one drawn twice.
    const Point points[] = {
        // Borders of all three faces.
        {0, 0, K, "raised border"},
        {15, 15, K, "raised border"},
        {16, 7, K, "pressed border"},
        {31, 0, K, "pressed border"},
        {32, 15, K, "dark border"},
        {47, 8, K, "dark border"},
        // Raised bevel.
        {1, 1, W, "highlight corner"},
        {13, 1, W, "top highlight"},
        {1, 13, W, "left highlight"},
        {14, 1, DG, "right shadow"},
        {1, 14, DG, "bottom shadow"},
        {14, 14, DG, "shadow corner"},
        {5, 5, LG, "raised face"},
        // Raised glyph.
        {2, 2, K, "glyph"},
        {13, 2, K, "glyph"},
        {7, 7, K, "glyph"},
        {13, 13, K, "glyph"},
        // Pressed: dark top and left, no highlight, glyph one right and one down.
        {17, 1, DG, "pressed top"},
        {30, 1, DG, "pressed top"},
        {17, 14, DG, "pressed left"},
        {16 + 5, 14, LG, "pressed, no bottom shadow"},
        {30, 5, LG, "pressed, no right shadow"},
        {16 + 3, 3, K, "pressed glyph"},
        {16 + 14, 14, K, "pressed glyph at the far corner"},
        {16 + 8, 8, K, "pressed glyph"},
        {16 + 2, 2, LG, "no glyph at the raised spot"},
        {16 + 7, 7, LG, "moved away"},
        // Dark face: dark grey, glyph in white where raised.
        {32 + 1, 1, DG, "dark face edge"},
        {32 + 14, 14, DG, "dark face edge"},
        {32 + 5, 5, DG, "dark face"},
        {32 + 2, 2, W, "white glyph"},
        {32 + 7, 7, W, "white glyph"},
        {32 + 13, 13, W, "white glyph"},
    };
    for (const Point& p : points)
        EXPECT_EQ(dibPixel4(dib, p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

TEST(Faces, ThresholdPadlocksAreThreeFaces)
{
    for (const char* name : {"lock.face", "unlock.face"}) {
        SCOPED_TRACE(name);
        const fxrc::Bytes dib = face(sourceDir() / "effects/threshold" / name);
        expectHeader(dib, 48);
        int glyph = 0;
        // Columns and rows 2 to 13 are what border and bevel leave free; moved by one, the glyph
        // reaches 14 and still stays off the border at 15.
        for (int y = 2; y <= 13; ++y)
            for (int x = 2; x <= 13; ++x) {
                const bool black = dibPixel4(dib, x, y) == K;
                glyph += black;
                // Comparing two truth values checks both directions: a glyph pixel must be white
                // here, and a pixel outside the glyph must not be.
                EXPECT_EQ(dibPixel4(dib, 32 + x, y) == W, black);
                EXPECT_EQ(dibPixel4(dib, 16 + x + 1, y + 1) == K, black);
            }
        // Without a minimum count, a blank glyph would satisfy the comparisons above.
        EXPECT_GT(glyph, 20);
    }
}

TEST(Faces, SingleFaceKeepsItsColours)
{
    const fxrc::Bytes dib = face(sourceDir() / "effects/stucco/bulb.face");
    expectHeader(dib, 16);
    EXPECT_EQ(dibPixel4(dib, 0, 0), K);
    EXPECT_EQ(dibPixel4(dib, 15, 15), K);
    EXPECT_EQ(dibPixel4(dib, 1, 1), LG) << "no bevel";
    EXPECT_EQ(dibPixel4(dib, 14, 14), LG) << "no bevel";
    EXPECT_EQ(dibPixel4(dib, 6, 3), Y);
    EXPECT_EQ(dibPixel4(dib, 7, 5), W);
    EXPECT_EQ(dibPixel4(dib, 6, 10), DG);
}
