// fx apply --region at its edges: one row or one column wide, and offsets
// before the image clipped to it.
#include <gtest/gtest.h>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/threshold_expectations.h"

namespace fxtest {
namespace {

// Pairs a region as typed with the box that should remain after clipping to a 24 x 18 image, and
// checks that fx thresholds just that box. The test writes a colour pattern, runs fx at level 50
// with the row's format and region, and compares the result with pixels computed from the same
// pattern and box. The rows concentrate on boxes one pixel wide or high and on offsets outside the
// image.
struct RegionCase {
    const char* name;
    const char* region;
    Processed format;
    Box inside;  // of the 24 x 18 image
};

void PrintTo(const RegionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ApplyRegionTest, ChangesOnlyTheClippedRegion)
{
    const auto& c = GetParam();
    TempFolder dir;
    const auto in = pattern(24, 18, 3);
    writeImage(dir / "in.png", in);
    const auto r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--seed", "1", "--level", "50",
                          "--format", formatWord(c.format), "--region", c.region});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSamePixels(readImage(dir / "out.png"), thresholdedAtHalf(in, c.format, c.inside));
}

// Boxes give left, top, right and bottom with the last two exclusive. 1x40+23-10 covers rows -10
// to 30 and keeps 0 to 18, while 8x4+2-3 covers rows -3 to 1 and keeps the single row 0. For
// 6x5-2-1 both offsets cut: columns -2 to 4 and rows -1 to 4 leave a 4 x 4 corner.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRegionTest,
    ::testing::Values(RegionCase{"OneRow", "24x1+0+7", Processed::Auto, {0, 7, 24, 8}},
                      RegionCase{"OneRowOfPart", "5x1+3+0", Processed::Auto, {3, 0, 8, 1}},
                      RegionCase{"OneColumn", "1x18+5+0", Processed::Auto, {5, 0, 6, 18}},
                      RegionCase{"OneColumnOfPart", "1x4+0+9", Processed::Auto, {0, 9, 1, 13}},
                      RegionCase{"OnePixel", "1x1+23+17", Processed::Auto, {23, 17, 24, 18}},
                      RegionCase{"OneRowClippedAtTheBottomRight", "30x1+20+17", Processed::Auto, {20, 17, 24, 18}},
                      RegionCase{"OneColumnClippedAtBothEnds", "1x40+23-10", Processed::Auto, {23, 0, 24, 18}},
                      RegionCase{"OneRowRgb555", "24x1+0+9", Processed::Rgb555, {0, 9, 24, 10}},
                      RegionCase{"OneColumnGrey", "1x18+12+0", Processed::Grey, {12, 0, 13, 18}},
                      RegionCase{"NegativeYClippedToTheTop", "10x6+5-3", Processed::Auto, {5, 0, 15, 3}},
                      RegionCase{"NegativeYLeavesOneRow", "8x4+2-3", Processed::Auto, {2, 0, 10, 1}},
                      RegionCase{"NegativeXAndY", "6x5-2-1", Processed::Auto, {0, 0, 4, 4}},
                      RegionCase{"NegativeYRgb555", "24x10+0-4", Processed::Rgb555, {0, 0, 24, 6}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fxtest
