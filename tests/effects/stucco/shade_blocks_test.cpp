// Stucco's plane shading sixteen pixels at a time against ShadeByPlane, the
// rules one pixel at a time: every crack divisor, walls by every largest and
// smallest component near where the lift factor turns, every kind of plane
// value, pixels with relief left alone, rows that end inside a block.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effects/stucco/stucco_shade_blocks.h"
#include "effects/stucco/stucco_shading.h"

namespace fx::testing {
namespace {

constexpr BYTE kComponents[] = {0, 1, 5, 6, 9, 57, 100, 128, 191, 192, 197, 198, 199, 200, 201, 202,
                                220, 240, 249, 250, 251, 252, 253, 254, 255};
constexpr BYTE kPlanes[] = {127, 64, 255, 0, 1, 128, 63};

struct Row {
    std::vector<BYTE> source, buffer, high, black;
};

// Every combination of three components, each pixel with the next plane
// value; every 13th pixel with relief.
Row patternRow(int bpp)
{
    Row row;
    std::size_t n = 0;
    for (BYTE c0 : kComponents)
        for (BYTE c1 : kComponents)
            for (BYTE c2 : kComponents) {
                const std::array<BYTE, 3> colour{c0, c1, c2};
                for (int k = 0; k < bpp; ++k) row.source.push_back(colour[static_cast<std::size_t>(k)]);
                row.buffer.push_back(kPlanes[n % std::size(kPlanes)]);
                for (int k = 1; k < bpp; ++k) row.buffer.push_back(static_cast<BYTE>(n * 7 + static_cast<std::size_t>(k)));
                row.high.push_back(n % 13 == 3 ? 120 : 0);
                row.black.push_back(n % 13 == 7 ? 1 : 0);
                ++n;
            }
    return row;
}

TEST(StuccoShadeBlocks, AgreeWithTheRulesOnePixelAtATime)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3: every pixel takes the tables";
#else
    GTEST_SKIP() << "the blocks are for x86-64";
#endif
    BuildLiftFactor();
    for (int bpp : {3, 1})
        for (INT divisor : CrackDivisor) {
            SCOPED_TRACE(::testing::Message() << bpp << " bytes, divisor " << divisor);
            ASSERT_EQ(PrepareShadeBlocks(divisor, LiftFactor), 1);
            const Row row = patternRow(bpp);
            // The whole row, then one ending five pixels into a block.
            for (std::size_t pixels : {row.high.size(), std::size_t{16 * 7 + 5}}) {
                std::vector<BYTE> buffer = row.buffer;
                const std::size_t done = bpp == 3 ? ShadeRgbBlocks(buffer.data(), row.source.data(), row.high.data(),
                                                                   row.black.data(), pixels)
                                                  : ShadeGreyBlocks(buffer.data(), row.source.data(), row.high.data(),
                                                                    row.black.data(), pixels);
                ASSERT_EQ(done, pixels / 16 * 16);
                int wrong = 0;
                for (std::size_t i = 0; i < buffer.size() / static_cast<std::size_t>(bpp); ++i) {
                    const BYTE* in = row.source.data() + i * static_cast<std::size_t>(bpp);
                    const BYTE* was = row.buffer.data() + i * static_cast<std::size_t>(bpp);
                    std::array<BYTE, 3> expected{in[0], in[bpp == 3 ? 1 : 0], in[bpp == 3 ? 2 : 0]};
                    const bool shaded = i < done && row.high[i] == 0 && row.black[i] == 0;
                    if (shaded) ShadeByPlane(expected.data(), was[0], divisor);
                    for (int k = 0; k < bpp; ++k) {
                        const BYTE want = shaded ? expected[static_cast<std::size_t>(k)] : was[k];
                        wrong += buffer[i * static_cast<std::size_t>(bpp) + static_cast<std::size_t>(k)] != want;
                    }
                }
                EXPECT_EQ(wrong, 0) << pixels << " pixels";
            }
        }
}

}  // namespace
}  // namespace fx::testing
