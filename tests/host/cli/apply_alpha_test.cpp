// Alpha through fx apply: kept aside, put back unchanged, whatever format the
// colour is processed in and whatever part of it the region covers.
#include <gtest/gtest.h>

#include <optional>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/threshold_expectations.h"

namespace fxtest {
namespace {

struct AlphaCase {
    const char* name;
    int bands;  // of the input: 2 grey and alpha, 4 RGB and alpha
    Processed format;
    const char* region;  // nullptr: the whole image
    Box inside;          // of the 21 x 13 image
};

void PrintTo(const AlphaCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Box kWhole{0, 0, 21, 13};

class ApplyAlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(ApplyAlphaTest, IsWrittenBackUnchanged)
{
    const auto& c = GetParam();
    TempFolder dir;
    const auto in = pattern(21, 13, c.bands);
    writeImage(dir / "in.png", in);
    std::vector<std::string> args{"apply", "threshold", dir / "in.png", "-o",       dir / "out.png",     "--seed",
                                  "1",     "--level",   "50",           "--format", formatWord(c.format)};
    if (c.region != nullptr) args.insert(args.end(), {"--region", c.region});
    const auto r = runFx(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSamePixels(readImage(dir / "out.png"), thresholdedAtHalf(in, c.format, c.inside));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyAlphaTest,
    ::testing::Values(AlphaCase{"GreyAlpha", 2, Processed::Auto, nullptr, kWhole},
                      AlphaCase{"GreyAlphaAsRgb555", 2, Processed::Rgb555, nullptr, kWhole},
                      AlphaCase{"GreyAlphaAsGrey", 2, Processed::Grey, nullptr, kWhole},
                      AlphaCase{"GreyAlphaAsRgb", 2, Processed::Rgb, nullptr, kWhole},
                      AlphaCase{"GreyAlphaInARegion", 2, Processed::Auto, "8x5+3+4", {3, 4, 11, 9}},
                      AlphaCase{"GreyAlphaAsRgb555InARegion", 2, Processed::Rgb555, "30x3-2+10", {0, 10, 21, 13}},
                      AlphaCase{"RgbaAsGrey", 4, Processed::Grey, nullptr, kWhole},
                      AlphaCase{"RgbaAsRgb555", 4, Processed::Rgb555, nullptr, kWhole},
                      AlphaCase{"RgbaInARegion", 4, Processed::Auto, "1x13+20+0", {20, 0, 21, 13}},
                      AlphaCase{"RgbaAsGreyInARegion", 4, Processed::Grey, "5x5+16+8", {16, 8, 21, 13}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fxtest
