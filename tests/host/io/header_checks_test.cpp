/*
 * Checks bmpHeader and bmpHasAlpha on BMP headers built byte by byte in memory, so no file or
 * image library is involved. bmpHead lays the fields out for the asked header kind, cut shortens
 * the result, and the tests compare what is parsed with what was put in.
 */
#include "host/io/header_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fx::io {
namespace {

// A header of `infoSize` bytes after the file header, with these fields.
std::vector<unsigned char> bmpHead(std::uint32_t infoSize, std::int32_t width, std::int32_t height, unsigned bits,
                                   unsigned compression)
{
    // At least 34 bytes, since the longer layout below writes up to offset 33 whatever infoSize
    // says: an infoSize of 8 alone would give only 22.
    std::vector<unsigned char> head(std::max<std::size_t>(14 + infoSize, 34), 0);
    head[0] = 'B';
    head[1] = 'M';
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        // Lowest byte first: 640 is 0x280 and is stored as 0x80, 0x02, 0, 0. A height of -16000
        // arrives here as 0xFFFFC180.
        for (int i = 0; i < bytes; ++i) head[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    put(14, infoSize, 4);
    // The 12-byte kind has 16-bit sizes and no compression field, so that argument is dropped and
    // 65535 is the widest it can state.
    if (infoSize == 12) {
        put(18, static_cast<std::uint32_t>(width), 2);
        put(20, static_cast<std::uint32_t>(height), 2);
        put(24, bits, 2);
    } else {
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(28, bits, 2);
        put(30, compression, 4);
    }
    return head;
}

std::vector<unsigned char> cut(std::vector<unsigned char> head, std::size_t size)
{
    head.resize(size);
    return head;
}

TEST(BmpHeader, GivesTheSizeAndLayoutOfEveryHeaderKind)
{
    // A negative height comes back positive, but a negative width keeps its sign. The cut at 25
    // bytes loses the last byte of the height, which fills offsets 22 to 25.
    const struct {
        const char* name;
        std::vector<unsigned char> head;
        std::optional<BmpHeader> expected;
    } cases[] = {
        {"Info", bmpHead(40, 640, 480, 24, 0), BmpHeader{640, 480, 24, 0}},
        {"TopDown", bmpHead(40, 16000, -16000, 8, 1), BmpHeader{16000, 16000, 8, 1}},
        {"Version5", bmpHead(124, 3, 2, 32, 3), BmpHeader{3, 2, 32, 3}},
        {"Os2Core", bmpHead(12, 65535, 300, 4, 0), BmpHeader{65535, 300, 4, 0}},
        {"NegativeWidth", bmpHead(40, -5, 5, 24, 0), BmpHeader{-5, 5, 24, 0}},
        {"Cut", cut(bmpHead(40, 640, 480, 24, 0), 25), std::nullopt},
        {"UnknownInfoSize", bmpHead(8, 1, 1, 24, 0), std::nullopt},
        {"NotABmp", std::vector<unsigned char>(54, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = bmpHeader(c.head);
        ASSERT_EQ(header.has_value(), c.expected.has_value());
        if (!header) continue;
        EXPECT_EQ(header->width, c.expected->width);
        EXPECT_EQ(header->height, c.expected->height);
        EXPECT_EQ(header->bitCount, c.expected->bitCount);
        EXPECT_EQ(header->compression, c.expected->compression);
    }
}

TEST(BmpHasAlpha, OnlyThirtyTwoBitOnesDo)
{
    EXPECT_FALSE(bmpHasAlpha(bmpHead(40, 4, 4, 24, 0)));
    EXPECT_TRUE(bmpHasAlpha(bmpHead(40, 4, 4, 32, 0)));
    EXPECT_TRUE(bmpHasAlpha(bmpHead(124, 4, 4, 32, 3)));
    EXPECT_FALSE(bmpHasAlpha(bmpHead(40, 4, 4, 8, 0)));
    // The 12-byte header keeps its bit count at offset 24; what follows it
    // (here a palette byte of 32 where a later header has its bit count)
    // says nothing of alpha.
    auto os2 = bmpHead(12, 4, 4, 8, 0);
    os2[28] = 32;
    EXPECT_FALSE(bmpHasAlpha(os2));
}

}  // namespace
}  // namespace fx::io
