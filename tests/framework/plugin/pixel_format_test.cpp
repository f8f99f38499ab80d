// Reading and storing the three pixel formats as three channels.
#include <gtest/gtest.h>

#include <vector>

#include "framework/pixels/pixel_format.h"

namespace {

TEST(PixelFormat, FiveBitValuesExpandWithFullIntensityKept)
{
    // Each tested field expands to eight times its value, 30 to 240 for example, except 31, which
    // gives 255 where eight times would be 248.
    EXPECT_EQ(Expand5To8[0], 0);
    EXPECT_EQ(Expand5To8[1], 8);
    EXPECT_EQ(Expand5To8[30], 240);
    EXPECT_EQ(Expand5To8[31], 255);
}

TEST(PixelFormat, StoreRules)
{
    // Storing in 15 bits keeps the top five bits of each channel: 8, 16 and 248 become 1, 2 and
    // 31, the word 0x7C41, which lies in memory low byte first as 0x41, 0x7C.
    struct Case {
        INT nBpp;
        BYTE c0, c1, c2;
        std::vector<BYTE> stored;
    } cases[] = {
        {FX_BPP_RGB, 200, 100, 50, {200, 100, 50}},
        {FX_BPP_GREY, 200, 100, 50, {125}},            // (max + min) / 2
        {FX_BPP_GREY, 255, 0, 0, {127}},               // remainder dropped
        {FX_BPP_RGB555, 255, 255, 255, {0xFF, 0x7F}},  // bit 15 stays 0
        {FX_BPP_RGB555, 8, 16, 248, {0x41, 0x7C}},     // 1 | 2 << 5 | 31 << 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nBpp << ": " << int(c.c0) << "," << int(c.c1) << "," << int(c.c2));
        BYTE pixel[3] = {0xEE, 0xEE, 0xEE};
        StorePixelChannels(pixel, c.nBpp, c.c0, c.c1, c.c2);
        EXPECT_EQ(std::vector<BYTE>(pixel, pixel + c.stored.size()), c.stored);
    }
}

TEST(PixelFormat, ReadRules)
{
    BYTE c[3];
    const BYTE rgb[] = {1, 2, 3};
    ReadPixelChannels(rgb, FX_BPP_RGB, c);
    EXPECT_EQ(std::vector<BYTE>(c, c + 3), (std::vector<BYTE>{1, 2, 3}));
    const BYTE grey[] = {77};
    ReadPixelChannels(grey, FX_BPP_GREY, c);
    EXPECT_EQ(std::vector<BYTE>(c, c + 3), (std::vector<BYTE>{77, 77, 77}));
    // Low byte first, these bytes are the word 0xFBDF. Channel 0 comes from the lowest five bits,
    // 31, and expands to 255; the two fields of 30 expand to 240.
    const BYTE word[] = {0xDF, 0xFB};  // bit 15 set, fields 31, 30, 30: bit 15 is not read
    ReadPixelChannels(word, FX_BPP_RGB555, c);
    EXPECT_EQ(std::vector<BYTE>(c, c + 3), (std::vector<BYTE>{255, 240, 240}));
}

}  // namespace
