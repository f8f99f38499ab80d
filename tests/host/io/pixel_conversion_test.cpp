#include "host/io/pixel_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fx::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

// With 2 or 4 source bands the last byte of a pixel is its alpha; with 1 or 3 expectedAlpha stays
// empty. Rgb555 output takes two bytes a pixel.
struct DecodeCase {
    const char* name;
    int srcBands;
    Bytes src;
    PixelFormat format;
    Bytes expected;
    Bytes expectedAlpha;
};

// Expected values worked out by hand from the rules:
//   (200,100,50): grey (200+50)/2 = 125; 555: 25 | 12<<5 | 6<<10 = 0x1999
//   (255,255,255): 555 0x7FFF (bit 15 stays 0); (7,8,255): grey 131, 555 0 | 1<<5 | 31<<10 = 0x7C20
//   grey 77: 555 9 | 9<<5 | 9<<10 = 0x2529
const DecodeCase kDecodeCases[] = {
    {"RgbToRgb", 3, {200, 100, 50, 7, 8, 255}, PixelFormat::Rgb, {200, 100, 50, 7, 8, 255}, {}},
    {"RgbToGrey", 3, {200, 100, 50, 7, 8, 255}, PixelFormat::Grey, {125, 131}, {}},
    {"RgbTo555",
     3,
     {200, 100, 50, 255, 255, 255, 7, 8, 255},
     PixelFormat::Rgb555,
     {0x99, 0x19, 0xFF, 0x7F, 0x20, 0x7C},
     {}},
    {"GreyToRgb", 1, {77, 0, 255}, PixelFormat::Rgb, {77, 77, 77, 0, 0, 0, 255, 255, 255}, {}},
    {"GreyToGrey", 1, {77, 0, 255}, PixelFormat::Grey, {77, 0, 255}, {}},
    {"GreyTo555", 1, {77, 255}, PixelFormat::Rgb555, {0x29, 0x25, 0xFF, 0x7F}, {}},
    {"GreyAlphaToGrey", 2, {77, 10, 0, 255}, PixelFormat::Grey, {77, 0}, {10, 255}},
    {"GreyAlphaToRgb", 2, {77, 10}, PixelFormat::Rgb, {77, 77, 77}, {10}},
    {"RgbaToRgb", 4, {200, 100, 50, 1, 7, 8, 255, 254}, PixelFormat::Rgb, {200, 100, 50, 7, 8, 255}, {1, 254}},
    {"RgbaToGrey", 4, {200, 100, 50, 1, 7, 8, 255, 254}, PixelFormat::Grey, {125, 131}, {1, 254}},
    {"RgbaTo555", 4, {200, 100, 50, 0, 255, 255, 255, 128}, PixelFormat::Rgb555, {0x99, 0x19, 0xFF, 0x7F}, {0, 128}},
};

class DecodeRowTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRowTest, ConvertsAndSplitsAlpha)
{
    const DecodeCase& c = GetParam();
    // One guard byte past each row catches a write beyond the width.
    Bytes dst(c.expected.size() + 1, 0xEE);
    // Without source alpha this holds just the guard byte, so a stray alpha write still shows.
    Bytes alpha(c.expectedAlpha.size() + 1, 0xEE);
    decodeRow(c.src, c.srcBands, c.format, std::span(dst).first(c.expected.size()),
              std::span(alpha).first(c.expectedAlpha.size()));
    EXPECT_EQ(Bytes(dst.begin(), dst.end() - 1), c.expected);
    EXPECT_EQ(dst.back(), 0xEE);
    EXPECT_EQ(Bytes(alpha.begin(), alpha.end() - 1), c.expectedAlpha);
    EXPECT_EQ(alpha.back(), 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeRowTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 5-bit level is multiplied by eight, except that 31 gives 255 and not 248: levels 25, 12, 6
// become 200, 96, 48.
TEST(Expand555Row, ExpandsByEightWithFullIntensityKept)
{
    // 0x1999: 25, 12, 6; 0x7FFF: all 31; 0x8000: bit 15 ignored; 0x4210: 16, 16, 16.
    const Bytes words{0x99, 0x19, 0xFF, 0x7F, 0x00, 0x80, 0x10, 0x42};
    Bytes rgb(12);
    expand555Row(words, rgb);
    EXPECT_EQ(rgb, (Bytes{200, 96, 48, 255, 255, 255, 0, 0, 0, 128, 128, 128}));
}

TEST(Expand555Row, EveryWordSurvivesExpandThenReduce)
{
    // Each 15-bit value expanded to RGB and read back as 555 is itself.
    Bytes words(2u * 32768u);
    // Stops below bit 15, which expansion ignores and reduction leaves at 0, so a word with it set
    // could not come back.
    for (unsigned w = 0; w < 32768; ++w) {
        words[2 * w] = static_cast<std::uint8_t>(w & 0xFF);
        words[2 * w + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    Bytes rgb(3u * 32768u);
    expand555Row(words, rgb);
    Bytes back(words.size());
    // Reducing drops the low three bits, so 255 returns to 31 just as 240 returns to 30.
    decodeRow(rgb, 3, PixelFormat::Rgb555, back, {});
    EXPECT_EQ(back, words);
}

TEST(ReduceSample, RoundsToTheNearestEightBitLevel)
{
    const struct {
        std::uint32_t value, maxValue;
        std::uint8_t expected;
    } cases[] = {
        {0, 65535, 0},       {128, 65535, 0},     {129, 65535, 1},     {32767, 65535, 127}, {32896, 65535, 128},
        {65406, 65535, 254}, {65407, 65535, 255}, {65535, 65535, 255}, {0x12FF, 65535, 19}, {0, 255, 0},
        {200, 255, 200},     {255, 255, 255},     {1, 1, 255},         {0, 1, 0},           {10, 100, 26},
        {99, 100, 252},      {512, 1023, 128},    {200, 100, 255},  // above the maximum: clipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(reduceSample(c.value, c.maxValue), c.expected) << c.value << " of " << c.maxValue;
    // Eight-bit samples stay as they are.
    for (std::uint32_t v = 0; v < 256; ++v) ASSERT_EQ(reduceSample(v, 255), v);
}

}  // namespace
}  // namespace fx::io
