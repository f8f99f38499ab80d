// The lightness of a whole row against the per-pixel rule, in every format:
// the row loops are written for the vectorizer and must not drift from it.
#include <gtest/gtest.h>

#include <vector>

#include "framework/pixels/lightness_row.h"
#include "framework/pixels/pixel_format.h"

namespace {

// Each pixel's lightness as ReadPixelChannels and GreyOfChannels give it.
std::vector<BYTE> perPixel(const std::vector<BYTE>& row, INT bpp)
{
    std::vector<BYTE> out(row.size() / static_cast<size_t>(bpp));
    for (size_t j = 0; j < out.size(); ++j) {
        BYTE c[3];
        ReadPixelChannels(row.data() + j * static_cast<size_t>(bpp), bpp, c);
        out[j] = GreyOfChannels(c[0], c[1], c[2]);
    }
    return out;
}

std::vector<BYTE> ofRow(const std::vector<BYTE>& row, INT bpp)
{
    // One byte more than the row, which the row's lightness must leave.
    std::vector<BYTE> out(row.size() / static_cast<size_t>(bpp) + 1, 0xA5);
    LightnessOfRow(out.data(), row.data(), out.size() - 1, bpp);
    EXPECT_EQ(out.back(), 0xA5) << "written past the row";
    out.pop_back();
    return out;
}

TEST(LightnessOfRowTest, EveryFormatAsEachPixelReadsAndGreys)
{
    // 15-bit: every word, bit 15 set on half of them. RGB: every pair of two
    // channels against a third that walks through all values; an odd count,
    // so that the loops' tails run. Grey: every value.
    std::vector<BYTE> words;
    for (unsigned w = 0; w < 65536; ++w) words.insert(words.end(), {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)});
    std::vector<BYTE> rgb;
    for (unsigned v = 0; v < 65536 + 7; ++v)
        rgb.insert(rgb.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v * 7 + 3)});
    std::vector<BYTE> grey;
    for (unsigned v = 0; v < 256 + 5; ++v) grey.push_back(static_cast<BYTE>(v));

    EXPECT_EQ(ofRow(words, FX_BPP_RGB555), perPixel(words, FX_BPP_RGB555));
    EXPECT_EQ(ofRow(rgb, FX_BPP_RGB), perPixel(rgb, FX_BPP_RGB));
    EXPECT_EQ(ofRow(grey, FX_BPP_GREY), perPixel(grey, FX_BPP_GREY));
}

TEST(LightnessOfRowTest, EmptyRowWritesNothing)
{
    BYTE out = 0xA5;
    LightnessOfRow(&out, nullptr, 0, FX_BPP_RGB);
    EXPECT_EQ(out, 0xA5);
}

}  // namespace
