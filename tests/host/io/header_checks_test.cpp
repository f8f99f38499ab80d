#include "host/io/header_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace fx::io {
namespace {

std::span<const unsigned char> bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(PnmHeaderHasSize, WantsAPositiveWidthAndHeight)
{
    const struct {
        std::string_view head;
        bool whole;
        bool expected;
    } cases[] = {
        {"P6\n3 2\n255\nxxxxxxxxxxxxxxxxxx", true, true},
        {"P5 # a comment\n# another\n 12\t7 255 x", true, true},
        {"P1\n", true, false},              // no size at all
        {"P1\n", false, true},              // only the start of a longer file
        {"P2\n0 5\n255\n", true, false},    // zero width
        {"P2\n5 000\n255\n", true, false},  // zero height
        {"P2\n0 5\n255\n", false, false},   // a zero read whole is no size, however long the file
        {"P2\n5 0\n255\n", false, false},
        {"P3\nx 5\n", true, false},                   // not a number
        {"P6\n4294967297 1\n255\nabc", true, false},  // would wrap to a width of 1
        {"P6\n2147483647 1\n255\n", true, true},      // refused later by the size limit
        {"P6\n1 99999999999999999999\n255\n", true, false},
        {"P4\n# comment that runs on", false, true},
        {"P7\nWIDTH 2\nHEIGHT 2\n", true, true},  // PAM says it otherwise
    };
    for (const auto& c : cases) EXPECT_EQ(pnmHeaderHasSize(bytes(c.head), c.whole), c.expected) << c.head;
}

TEST(PnmHoldsItsPixels, WantsAtLeastTheBytesABinaryHeaderPromises)
{
    // A 3 x 2 image in a file of `fileSize` bytes, its header included.
    const struct {
        std::string_view head;
        std::uint64_t bands;
        std::uint64_t sampleBytes;
        std::uint64_t fileSize;
        bool expected;
    } cases[] = {
        {"P6\n3 2\n255\n", 3, 1, 18, true},   {"P6\n3 2\n255\n", 3, 1, 17, false},
        {"P5\n3 2\n65535\n", 1, 2, 12, true}, {"P5\n3 2\n65535\n", 1, 2, 11, false},
        {"P4\n3 2\n", 1, 1, 2, true},                                             // a row of 3 bits takes one byte
        {"P4\n3 2\n", 1, 1, 1, false},        {"P3\n3 2\n255\n", 3, 1, 0, true},  // text: its length says nothing
        {"P2\n3 2\n255\n", 1, 1, 0, true},    {"BM", 3, 1, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pnmHoldsItsPixels(bytes(c.head), c.fileSize, 3, 2, c.bands, c.sampleBytes), c.expected)
            << c.head << " in " << c.fileSize << " bytes";
}

TEST(BmpHasAlpha, OnlyThirtyTwoBitOnesDo)
{
    std::vector<unsigned char> head(54, 0);
    head[0] = 'B';
    head[1] = 'M';
    head[28] = 24;
    EXPECT_FALSE(bmpHasAlpha(head));
    head[28] = 32;
    EXPECT_TRUE(bmpHasAlpha(head));
    head[28] = 8;
    EXPECT_FALSE(bmpHasAlpha(head));
}

}  // namespace
}  // namespace fx::io
