// The help cursor: RT_CURSOR image and RT_GROUP_CURSOR directory.
#include <gtest/gtest.h>

#include "tests/tools/fxrc/test_support.h"
#include "tools/fxrc/cursor.h"
#include "tools/fxrc/source_text.h"

using namespace fxrc_test;

// Compiles the help cursor's text art and checks the two resources that come out of it. The fixed
// header fields of the image and of the directory are compared first, then the 1024 pixels are
// decoded from the image's two masks and matched against the art. The size assertion has to come
// first, since the later reads rely on it to stay inside the image.
TEST(HelpCursor, ImageAndDirectory)
{
    const std::string art = slurp(sourceDir() / "resources/help_cursor.txt");
    const fxrc::CursorResources c = fxrc::compileCursor(art, "help_cursor.txt", 1);

    const fxrc::Bytes& img = c.image;
    // Hot spot (4), header (40), two palette entries (8), then two masks of 32 rows by 4 bytes, so
    // the masks begin at 52 and 180.
    ASSERT_EQ(img.size(), 4u + 40 + 8 + 128 + 128);
    EXPECT_EQ(u16(img, 0), 3u);
    EXPECT_EQ(u16(img, 2), 28u);
    EXPECT_EQ(u32(img, 4), 40u);
    EXPECT_EQ(u32(img, 8), 32u);
    EXPECT_EQ(u32(img, 12), 64u) << "height covers both masks";
    EXPECT_EQ(u16(img, 16), 1u);
    EXPECT_EQ(u16(img, 18), 1u);
    EXPECT_EQ(u32(img, 44), 0x000000u);
    EXPECT_EQ(u32(img, 48), 0xFFFFFFu);

    const fxrc::Bytes& g = c.group;
    ASSERT_EQ(g.size(), 20u);
    EXPECT_EQ(u16(g, 0), 0u);
    EXPECT_EQ(u16(g, 2), 2u) << "a cursor directory";
    EXPECT_EQ(u16(g, 4), 1u);
    EXPECT_EQ(u16(g, 6), 32u);
    EXPECT_EQ(u16(g, 8), 64u);
    EXPECT_EQ(u16(g, 10), 1u);
    EXPECT_EQ(u16(g, 12), 1u);
    EXPECT_EQ(u32(g, 14), img.size());
    EXPECT_EQ(u16(g, 18), 1u) << "names cursor 1";

    // Every pixel, read back from the masks (bottom-up rows, bit 7 leftmost),
    // against the art's own rows.
    std::vector<std::string> rows;
    for (const auto& line : fxrc::splitLines(art)) {
        const auto t = fxrc::trim(line.text);
        if (t.size() == 32) rows.emplace_back(t);
    }
    ASSERT_EQ(rows.size(), 32u);
    int white = 0, black = 0, clear = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // For x=3, y=28 this gives (31-28)*4+0 = 12 with bit 0x10, read at img[64] and
            // img[192].
            const std::size_t byte = static_cast<std::size_t>((31 - y) * 4 + x / 8);
            const bool xorBit = img[52 + byte] & (0x80 >> (x % 8));
            const bool andBit = img[52 + 128 + byte] & (0x80 >> (x % 8));
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // A set AND bit keeps the screen, so '.' is transparent; with both bits set the screen
            // would be inverted, which is decoded as '?'.
            const char decoded = andBit ? (xorBit ? '?' : '.') : (xorBit ? 'o' : '#');
            ASSERT_EQ(decoded, c) << "at " << x << "," << y;
            white += c == 'o';
            black += c == '#';
            clear += c == '.';
        }
    EXPECT_EQ(rows[28][3], '#') << "the tail's tip is drawn at the hot spot";
    EXPECT_EQ(rows[0][0], '.');
    EXPECT_GT(white, 200);
    EXPECT_GT(black, 60);
    EXPECT_GT(clear, 300);
}
