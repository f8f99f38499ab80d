// Alpha through fx apply: kept aside, put back unchanged, whatever format the
// colour is processed in and whatever part of it the region covers; for an
// effect that moves pixels, moved with them by the effect's own run over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// ---- effects that move pixels move alpha with them ----

// The hidden colour under the disc's transparent pixels, and the one
// channel value every disc pixel shares (no hidden pixel has it).
constexpr std::uint8_t kHidden[3] = {0, 255, 0};
constexpr std::uint8_t kDiscRed = 200;

// An opaque disc, its colours varying, on a transparent background whose
// colour is kHidden.
Pixels disc(int width, int height)
{
    Pixels p{width, height, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const int r = std::min(width, height) / 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2, dy = y - height / 2;
            const bool inside = dx * dx + dy * dy <= r * r;
            const std::uint8_t colour[4] = {kDiscRed, static_cast<std::uint8_t>(60 + 3 * x),
                                            static_cast<std::uint8_t>(40 + 4 * y), 255};
            const std::uint8_t hidden[4] = {kHidden[0], kHidden[1], kHidden[2], 0};
            for (int b = 0; b < 4; ++b) p.at(x, y, b) = inside ? colour[b] : hidden[b];
        }
    return p;
}

// One band of `p` as a grey image.
Pixels bandOf(const Pixels& p, int band)
{
    Pixels grey{p.width, p.height, 1, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) grey.data.push_back(p.at(x, y, band));
    return grey;
}

struct MovedAlphaCase {
    const char* name;
    std::string effect;
    std::vector<std::string> options;
    const char* format;  // --format of the colour run; the alpha is processed as grey
    // Each result pixel is one source pixel, colour and alpha alike (Wave,
    // Stagger); else the outline streaks (Wind, Blast).
    bool copiesPixels;
};

void PrintTo(const MovedAlphaCase& c, std::ostream* os)
{
    *os << c.name;
}

class MovedAlphaTest : public ::testing::TestWithParam<MovedAlphaCase> {
protected:
    RunResult apply(const std::string& input, const std::string& output, bool colour = true)
    {
        const auto& c = GetParam();
        std::vector<std::string> args{"apply", c.effect, dir / input, "-o", dir / output, "--seed", "5"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (colour && c.format != nullptr) args.insert(args.end(), {"--format", c.format});
        return runFx(args);
    }

    TempFolder dir;
};

TEST_P(MovedAlphaTest, AlphaIsTheEffectOverTheAlphaAsGrey)
{
    const auto& c = GetParam();
    const Pixels in = disc(40, 30);
    writeImage(dir / "in.png", in);
    writeImage(dir / "alpha.png", bandOf(in, 3));
    auto r = apply("in.png", "out.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = apply("alpha.png", "alpha-out.png", false);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const Pixels out = readImage(dir / "out.png");
    ASSERT_EQ(out.bands, 4);
    const Pixels alpha = bandOf(out, 3);
    EXPECT_NE(alpha.data, bandOf(in, 3).data) << "the alpha stayed put";
    expectSamePixels(alpha, readImage(dir / "alpha-out.png"));

    // The colours moved as before: the same as the run without alpha.
    Pixels opaque = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) opaque.at(x, y, 3) = 255;
    writeImage(dir / "opaque.png", opaque);
    r = apply("opaque.png", "opaque-out.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Pixels opaqueOut = readImage(dir / "opaque-out.png");
    for (int band = 0; band < 3; ++band) expectSamePixels(bandOf(out, band), bandOf(opaqueOut, band));

    if (c.copiesPixels) {
        // Flattened over magenta: every pixel that shows is a disc pixel.
        int shown = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const int a = out.at(x, y, 3);
                ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << ": " << a;
                if (a == 0) continue;
                ++shown;
                EXPECT_EQ(out.at(x, y, 0), kDiscRed) << "a hidden colour shows at " << x << "," << y;
            }
        EXPECT_GT(shown, 0);
    } else {
        const auto showing = [](const Pixels& p) {
            return std::ranges::count_if(p.data, [](int a) { return a != 0; });
        };
        EXPECT_GT(showing(alpha), showing(bandOf(in, 3))) << "the outline does not streak";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedAlphaTest,
    ::testing::Values(
        MovedAlphaCase{"Wave", "wave", {"--amplitude", "9"}, nullptr, true},
        MovedAlphaCase{
            "WaveHorizontalSquare", "wave", {"--direction", "horizontal", "--shape", "square"}, nullptr, true},
        MovedAlphaCase{"WaveInARegion", "wave", {"--amplitude", "6", "--region", "20x30+14+0"}, nullptr, true},
        MovedAlphaCase{"WaveAsRgb555", "wave", {"--amplitude", "9"}, "rgb555", true},
        MovedAlphaCase{"Stagger", "wind", {"--method", "stagger"}, nullptr, true},
        MovedAlphaCase{"StaggerRight", "wind", {"--method", "stagger", "--direction", "right"}, nullptr, true},
        MovedAlphaCase{"WindStreaks", "wind", {"--method", "wind"}, nullptr, false},
        MovedAlphaCase{"WindStreaksRight", "wind", {"--direction", "right", "--region", "40x20+0+5"}, nullptr, false},
        MovedAlphaCase{"Blast", "wind", {"--method", "blast"}, nullptr, false}),
    [](const auto& info) { return info.param.name; });

// Effects that recolour pixels where they stand, and a plug-in fx has no
// rows for (Wave's own file under another name), leave alpha as it was.
struct KeptAlphaCase {
    const char* name;
    std::string effect;  // a name, or a file copied into the test's folder
    std::vector<std::string> options;
};

void PrintTo(const KeptAlphaCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptAlphaTest : public ::testing::TestWithParam<KeptAlphaCase> {};

TEST_P(KeptAlphaTest, AlphaIsWrittenBackByteForByte)
{
    const auto& c = GetParam();
    TempFolder dir;
    const Pixels in = disc(40, 30);
    writeImage(dir / "in.png", in);
    std::string effect = c.effect;
    if (effect.ends_with(".so")) {
        std::filesystem::copy_file(WAVE_PLUGIN_PATH, dir / effect);
        effect = dir / effect;
    }
    std::vector<std::string> args{"apply", effect, dir / "in.png", "-o", dir / "out.png", "--seed", "5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = runFx(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Pixels out = readImage(dir / "out.png");
    ASSERT_EQ(out.bands, 4);
    EXPECT_NE(bandOf(out, 0).data, bandOf(in, 0).data) << "the effect changed nothing";
    EXPECT_EQ(bandOf(out, 3).data, bandOf(in, 3).data);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptAlphaTest,
                         ::testing::Values(KeptAlphaCase{"Threshold", "threshold", {"--level", "40"}},
                                           KeptAlphaCase{"Stucco", "stucco", {"--depth", "9", "--spacing", "5"}},
                                           KeptAlphaCase{"StuccoInARegion", "stucco", {"--region", "20x20+5+5"}},
                                           KeptAlphaCase{"PluginFileWithoutRows", "ripple.so", {}}),
                         [](const auto& info) { return info.param.name; });

// The help button clicked: its box is shown once, not once for each run.
TEST(MovedAlphaBoxTest, AHelpClickShowsItsBoxOnce)
{
    TempFolder dir;
    writeImage(dir / "in.png", disc(40, 30));
    const auto r = runFx({"apply", "wave", dir / "in.png", "-o", dir / "out.png", "--click", "30000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto first = r.err.find("Wave\n\nThe Wave effect");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Wave\n\nThe Wave effect", first + 1), std::string::npos) << r.err;
}

// Every worker of a batch moves alpha as a single run does.
TEST(MovedAlphaBatchTest, EachOutputIsTheSingleRunsOutput)
{
    TempFolder dir;
    const std::vector<std::string> names{"a.png", "b.png", "c.png"};
    const int sides[][2] = {{40, 30}, {25, 33}, {31, 17}};
    for (std::size_t i = 0; i < names.size(); ++i) writeImage(dir / names[i], disc(sides[i][0], sides[i][1]));
    std::filesystem::create_directory(dir / "batch");
    std::vector<std::string> args{"apply", "wind"};
    for (const auto& name : names) args.push_back(dir / name);
    args.insert(args.end(), {"--out-dir", dir / "batch", "-j", "2", "--seed", "8", "--method", "stagger"});
    const auto batch = runFx(args);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto r =
            runFx({"apply", "wind", dir / name, "-o", dir / ("alone-" + name), "--seed", "8", "--method", "stagger"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Pixels alone = readImage(dir / ("alone-" + name));
        EXPECT_NE(bandOf(alone, 3).data, bandOf(readImage(dir / name), 3).data) << "the alpha stayed put";
        EXPECT_EQ(readImage(dir / "batch" / name).data, alone.data);
    }
}

}  // namespace
}  // namespace fxtest
