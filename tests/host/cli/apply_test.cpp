// fx apply end to end: the real binary on small image files made here. The
// expected pixels are computed from the threshold rule itself, never taken
// from an fx run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <vips/vips8>

#include "tests/host/cli/fx_runner.h"
#include "tests/support/unprivileged.h"

namespace fxtest {
namespace {

using Levels = std::array<int, 3>;

// The percentage's cut-off: channels at or above it switch on.
int cutOff(int level)
{
    // Adding 50 before the integer division rounds to the nearest value. Level 50 gives 12800 /
    // 100 = 128, level 1 gives 305 / 100 = 3 and level 100 gives 255.
    return (255 * level + 50) / 100;
}

std::uint8_t threshold(std::uint8_t c, int level)
{
    // Level 0 means untouched, so it has to be handled before the comparison: its cut-off would be
    // 0 and would turn every sample to 255.
    if (level == 0) return c;
    return c >= cutOff(level) ? 255 : 0;
}

std::uint8_t expand5(int v)
{
    // The top value is special because 31 * 8 is only 248, and full brightness has to stay 255.
    // The value 30 becomes 240.
    return static_cast<std::uint8_t>(v == 31 ? 255 : v * 8);
}

// What a 24-bit pixel becomes in the 15-bit format and back.
std::uint8_t through555(std::uint8_t c, int level)
{
    // The comparison sees the expanded five-bit value, not the original sample. At level 100 a
    // sample of 250 becomes 31, then 255, and switches on, though the plain 8-bit rule would
    // switch it off.
    const std::uint8_t mapped = threshold(expand5(c >> 3), level);
    // The result is packed to five bits once more, which leaves 0 and 255 as they are.
    return expand5(mapped >> 3);
}

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
    // With exclusive right and bottom edges, left plus width gives right directly: 10x6+5+4 is {5,
    // 4, 15, 10}.
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Checks every sample of `out` against the rule applied to `in` inside
// `region` and against `in` itself outside; alpha (band 3) stays.
void expectThresholded(const Pixels& in, const Pixels& out, Levels levels, std::optional<Rect> region = {},
                       bool rgb555 = false)
{
    // The loops below index the output with the input's coordinates, so the shapes must agree
    // first. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(out.width, in.width);
    ASSERT_EQ(out.height, in.height);
    ASSERT_EQ(out.bands, in.bands);
    const Rect all{0, 0, in.width, in.height};
    const Rect inside = region.value_or(all);
    int wrong = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int b = 0; b < in.bands; ++b) {
                const std::uint8_t c = in.at(x, y, b);
                std::uint8_t want = c;
                // Picks out the samples that the effect may change. Band 3 is alpha in a four-band
                // image, and band 1 is alpha when there are just two bands.
                const bool colour = b < 3 && !(in.bands == 2 && b == 1);
                if (colour && inside.contains(x, y)) {
                    // Grey images have a single level, the first. Callers still pass three values,
                    // which are equal for grey.
                    const int level = in.bands <= 2 ? levels[0] : levels[static_cast<std::size_t>(b)];
                    want = rgb555 ? through555(c, level) : threshold(c, level);
                } else if (colour && rgb555) {
                    want = expand5(c >> 3);
                }
                // The counter moves only on a mismatch, because && skips it otherwise. The first
                // five are described in full and the rest are just counted, so a wholly wrong
                // image does not flood the log.
                if (out.at(x, y, b) != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " band " << b << ": in " << int(c) << ", out "
                                  << int(out.at(x, y, b)) << ", expected " << int(want);
            }
    EXPECT_EQ(wrong, 0);
}

class ApplyTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and with it a new folder, which lets tests compare the folder's
    // complete list of names.
    TempFolder dir;

    // Fixes the seed, which also keeps the "seed N" line out of stderr. Tests that need another
    // seed, another effect or no seed call runFx themselves.
    RunResult apply(const std::string& input, const std::string& output, std::vector<std::string> options = {})
    {
        std::vector<std::string> args{"apply", "threshold", input, "-o", output, "--seed", "1"};
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args);
    }
};

TEST_F(ApplyTest, Rgb24PngAtOneLevelSwitchesEveryChannelAtTheCutOff)
{
    const auto in = pattern(40, 30, 3);
    writeImage(dir / "in.png", in);
    // The levels give cut-offs of 3, 128, 252 and 255, so both ends of the range are covered along
    // with the middle.
    for (int level : {1, 50, 99, 100}) {
        SCOPED_TRACE(level);
        const auto r = apply(dir / "in.png", dir / "out.png", {"--level", std::to_string(level)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectThresholded(in, readImage(dir / "out.png"), {level, level, level});
    }
}

TEST_F(ApplyTest, DefaultsLeaveTheImageAsItWas)
{
    const auto in = pattern(17, 9, 3);
    writeImage(dir / "in.png", in);
    auto r = apply(dir / "in.png", dir / "out.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Level 0 makes the rule return each sample as it is, so this demands an exact copy of the
    // pixels.
    expectThresholded(in, readImage(dir / "out.png"), {0, 0, 0});
}

TEST_F(ApplyTest, GreyPngStaysOneChannel)
{
    const auto in = pattern(33, 21, 1);
    writeImage(dir / "in.png", in);
    const auto r = apply(dir / "in.png", dir / "out.png", {"--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readImage(dir / "out.png");
    EXPECT_EQ(out.bands, 1);
    expectThresholded(in, out, {50, 50, 50});
}

TEST_F(ApplyTest, JpegIsThresholdedFromItsDecodedPixels)
{
    writeImage(dir / "in.jpg", pattern(48, 32, 3));
    // JPEG is lossy, so the file no longer holds the generated pattern. The expectation has to
    // start from what the file decodes to.
    const auto decoded = readImage(dir / "in.jpg");
    const auto r = apply(dir / "in.jpg", dir / "out.png", {"--level", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectThresholded(decoded, readImage(dir / "out.png"), {40, 40, 40});
}

TEST_F(ApplyTest, Rgb555ComparesTheExpandedFiveBitValues)
{
    const auto in = pattern(64, 16, 3);
    writeImage(dir / "in.png", in);
    // Level 0 is not a plain copy in this format: the trip through five bits still costs the low
    // bits, so 130 comes back as 128.
    for (int level : {0, 50, 100}) {
        SCOPED_TRACE(level);
        const auto r = apply(dir / "in.png", dir / "out.png", {"--format", "rgb555", "--level", std::to_string(level)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectThresholded(in, readImage(dir / "out.png"), {level, level, level}, {}, true);
    }
}

TEST_F(ApplyTest, PerChannelOptionsUnlockTheSliders)
{
    const auto in = pattern(30, 20, 3);
    writeImage(dir / "in.png", in);
    auto r =
        apply(dir / "in.png", dir / "out.png", {"--red-cyan", "20", "--green-magenta", "50", "--blue-yellow", "90"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The three cut-offs are 51, 128 and 230, far enough apart that exchanged channels would be
    // noticed.
    expectThresholded(in, readImage(dir / "out.png"), {20, 50, 90});

    // One channel alone: the others keep the panel's default 0.
    r = apply(dir / "in.png", dir / "out.png", {"--green-magenta", "70"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A level of 0 leaves red and blue exactly as they were, so just the green samples may change.
    expectThresholded(in, readImage(dir / "out.png"), {0, 70, 0});
}

TEST_F(ApplyTest, ClicksAndSlidersWorkThePanelInTheOrderGiven)
{
    const auto in = pattern(20, 10, 3);
    writeImage(dir / "in.png", in);
    // Locked (the panel's default): the first slider carries the others.
    auto r = apply(dir / "in.png", dir / "out.png", {"--slider", "11301=60", "--click", "11600"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The click comes after the move, when all three values are already 60. Unlocking then changes
    // nothing in the result.
    expectThresholded(in, readImage(dir / "out.png"), {60, 60, 60});
    // Unlock first: the first slider moves alone.
    r = apply(dir / "in.png", dir / "out.png", {"--click", "11600", "--slider", "11301=60", "--slider", "11305=30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Slider 11301 sets the first channel and 11305 the third. The second stays at 0 and passes
    // through, which shows that the click took effect before the moves.
    expectThresholded(in, readImage(dir / "out.png"), {60, 0, 30});
}

TEST_F(ApplyTest, RegionLeavesTheOutsideUnchangedAndIsClippedToTheImage)
{
    const auto in = pattern(24, 18, 3);
    writeImage(dir / "in.png", in);
    auto r = apply(dir / "in.png", dir / "out.png", {"--level", "50", "--region", "10x6+5+4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectThresholded(in, readImage(dir / "out.png"), {50, 50, 50}, Rect{5, 4, 15, 10});

    r = apply(dir / "in.png", dir / "out.png", {"--level", "50", "--region", "100x5-3+15"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Columns -3 to 97 are cut to 0 to 24 and rows 15 to 20 to 15 to 18.
    expectThresholded(in, readImage(dir / "out.png"), {50, 50, 50}, Rect{0, 15, 24, 18});

    // Without offsets: at the top left corner.
    r = apply(dir / "in.png", dir / "out.png", {"--level", "50", "--region", "10x6"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectThresholded(in, readImage(dir / "out.png"), {50, 50, 50}, Rect{0, 0, 10, 6});
}

TEST_F(ApplyTest, AlphaSurvives)
{
    const auto in = pattern(25, 15, 4);
    writeImage(dir / "in.png", in);
    const auto r = apply(dir / "in.png", dir / "out.png", {"--level", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readImage(dir / "out.png");
    ASSERT_EQ(out.bands, 4);
    // The helper expects band 3 to equal the input at every pixel, so this call covers the alpha
    // values as well as the colours.
    expectThresholded(in, out, {30, 30, 30});
}

TEST_F(ApplyTest, ProfileIsKeptUnlessStripped)
{
    const std::filesystem::path sample = SAMPLE_IMAGE;
    // Without a profile in the sample the checks below would fail or pass for the wrong reason.
    ASSERT_TRUE(hasIccProfile(sample)) << "the sample was expected to carry a profile";
    auto r = apply(sample, dir / "kept.png", {"--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasIccProfile(dir / "kept.png"));
    r = apply(sample, dir / "stripped.png", {"--level", "50", "--strip"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(hasIccProfile(dir / "stripped.png"));
    // The stripped output must be the threshold of the sample's stored values, so dropping the
    // profile may not convert the colours.
    expectThresholded(readImage(sample), readImage(dir / "stripped.png"), {50, 50, 50});
}

TEST_F(ApplyTest, OutputMayBeTheInput)
{
    const auto in = pattern(16, 16, 3);
    writeImage(dir / "img.png", in);
    const auto r = apply(dir / "img.png", dir / "img.png", {"--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares with the pattern in memory, since the file that held the input has just been
    // replaced.
    expectThresholded(in, readImage(dir / "img.png"), {50, 50, 50});
    // The folder holds the one image and no temporary from the replacement.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"img.png"});
}

// "seed N" is said for an effect that draws random numbers and for a plug-in
// file fx does not know (it may draw), never for one that draws none; not
// with --seed or --quiet.
TEST_F(ApplyTest, SeedIsPrintedOnlyForEffectsThatDraw)
{
    writeImage(dir / "in.png", pattern(4, 4, 3));
    // An unknown plug-in: Wave's file under another name.
    std::filesystem::copy_file(std::filesystem::path(FX_PLUGIN_DIR) / "wave.so", dir / "ripple.so");
    // The rows "wave" and ripple.so run the same plug-in code. The first is known by its name and
    // says no seed, while the copy is unknown and has to say one.
    const struct {
        std::string effect;
        bool says;
    } cases[] = {{"wind", true}, {"stucco", true}, {"threshold", false}, {"wave", false}, {dir / "ripple.so", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        auto r = runFx({"apply", c.effect, dir / "in.png", "-o", dir / "out.png"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (!c.says) {
            // Searches for the word instead of demanding an empty stderr, because Threshold at its
            // defaults also reports that the image is unchanged.
            EXPECT_EQ(r.err.find("seed"), std::string::npos) << r.err;
            continue;
        }
        // One line "seed N", N the seed drawn.
        ASSERT_TRUE(r.err.starts_with("seed ")) << r.err;
        const auto digits = r.err.substr(5, r.err.find('\n') - 5);
        EXPECT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << r.err;
        // The first newline is also the last character, so the seed line is all that was said.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        // The seed is still left to fx here, so the silence comes from --quiet alone.
        r = runFx({"apply", c.effect, dir / "in.png", "-o", dir / "out.png", "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        r = runFx({"apply", c.effect, dir / "in.png", "-o", dir / "out.png", "--seed", "1"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("seed"), std::string::npos) << r.err;
    }
}

// A run without --seed draws its seed from the system's random source, not
// the clock, so two runs in the same second draw apart; whatever it drew,
// a run with the seed it said makes the same picture again.
TEST_F(ApplyTest, AnUnseededRunIsMadeAgainByTheSeedItSays)
{
    writeImage(dir / "in.png", pattern(32, 24, 3));
    for (const char* effect : {"stucco", "wind"}) {
        SCOPED_TRACE(effect);
        for (int run = 0; run < 2; ++run) {
            const auto r = runFx({"apply", effect, dir / "in.png", "-o", dir / "drawn.png"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            ASSERT_TRUE(r.err.starts_with("seed ")) << r.err;
            const std::string seed = r.err.substr(5, r.err.size() - 6);
            ASSERT_EQ(r.err, "seed " + seed + "\n");
            const int value = std::stoi(seed);
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 65535);
            const auto again = runFx({"apply", effect, dir / "in.png", "-o", dir / "again.png", "--seed", seed});
            ASSERT_EQ(again.exitCode, 0) << again.err;
            EXPECT_EQ(fileBytes(dir / "again.png"), fileBytes(dir / "drawn.png"));
        }
    }
    // The top seed is taken, and draws its own picture.
    for (const char* seed : {"65535", "0"}) {
        const auto r =
            runFx({"apply", "stucco", dir / "in.png", "-o", dir / (std::string(seed) + ".png"), "--seed", seed});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_NE(fileBytes(dir / "65535.png"), fileBytes(dir / "0.png"));
}

// --seed fixes the clock for any effect, also one fx does not know.
TEST_F(ApplyTest, SeedRepeatsTheRunOfAnUnknownPlugin)
{
    writeImage(dir / "in.png", pattern(40, 30, 3));
    std::filesystem::copy_file(std::filesystem::path(FX_PLUGIN_DIR) / "stucco.so", dir / "plaster.so");
    // Each run writes to the same path, so the pixels are read into memory before the next one
    // replaces them.
    std::vector<Pixels> runs;
    // Two equal seeds show that the run repeats, and the different one shows that the seed
    // matters. An effect that ignored its seed would pass the first comparison but fail the
    // second.
    for (const char* seed : {"7", "7", "8"}) {
        const auto r = runFx({"apply", dir / "plaster.so", dir / "in.png", "-o", dir / "out.png", "--seed", seed});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        runs.push_back(readImage(dir / "out.png"));
    }
    EXPECT_EQ(runs[0].data, runs[1].data);
    EXPECT_NE(runs[0].data, runs[2].data);
}

// A run whose settings change no pixel says so in one line, and still writes
// its output; --quiet keeps it silent.
TEST_F(ApplyTest, SaysWhenTheImageIsLeftUnchanged)
{
    writeImage(dir / "in.png", pattern(20, 12, 3));
    Pixels flat = pattern(20, 12, 3);
    std::fill(flat.data.begin(), flat.data.end(), std::uint8_t{90});
    writeImage(dir / "flat.png", flat);
    // Threshold's file under another name: fx cannot know its defaults.
    std::filesystem::copy_file(std::filesystem::path(FX_PLUGIN_DIR) / "threshold.so", dir / "cutoff.so");
    const struct {
        std::string effect;
        std::string input;
        std::vector<std::string> options;
        std::string said;  // "" for nothing on stderr
    } cases[] = {
        // Why is said only where fx knows it: Threshold's defaults change no image.
        {"threshold", "in.png", {}, "the image came out unchanged (threshold at its panel's defaults changes no image"},
        {"Threshold", "in.png", {"--level", "0"}, "the image came out of threshold unchanged\n"},
        {"threshold", "in.png", {"--click", "11600"}, "the image came out of threshold unchanged\n"},
        {dir / "cutoff.so", "in.png", {}, "the image came out of cutoff unchanged\n"},
        // A flat image gives the streaks nothing to carry: the defaults are not to blame.
        {"wind", "flat.png", {}, "the image came out of wind unchanged\n"},
        {"threshold", "in.png", {"--quiet"}, ""},
        {"threshold", "in.png", {"--level", "50"}, ""},
        {"wave", "in.png", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect + " " + c.input + (c.options.empty() ? "" : " " + c.options[0]));
        std::filesystem::remove(dir / "out.png");
        std::vector<std::string> args{"apply", c.effect, dir / c.input, "-o", dir / "out.png", "--seed", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = runFx(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
        if (c.said.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(r.err.starts_with("fx: warning: '" + (dir / c.input).string() + "': " + c.said)) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// ---- usage errors: exit 2, nothing written ----

struct UsageCase {
    const char* name;
    int bands;  // of the input
    std::vector<std::string> options;
    std::vector<std::string> said;  // all of these in the message
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

// ApplyTest already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ApplyUsageTest : public ApplyTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ApplyUsageTest, ExitsTwoAndWritesNothing)
{
    const auto& c = GetParam();
    // The number of bands matters to the rows that a grey image makes invalid. The same option on
    // a colour image could be accepted.
    writeImage(dir / "in.png", pattern(8, 8, c.bands));
    const auto before = fileBytes(dir / "in.png");
    const auto r = apply(dir / "in.png", dir / "out.png", c.options);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(r.err.starts_with("fx: usage: ")) << r.err;
    // One line for one mistake, with no usage text trailing after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const auto& text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << "'" << text << "' in " << r.err;
    // The folder must still hold the input alone, which rules out both an output and a temporary.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.png"});
    EXPECT_EQ(fileBytes(dir / "in.png"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyUsageTest,
    ::testing::Values(
        UsageCase{"LevelAbove", 3, {"--level", "101"}, {"--level", "101", "0..100"}},
        UsageCase{"LevelBelow", 3, {"--level", "-1"}, {"--level", "0..100"}},
        UsageCase{"ChannelAbove", 3, {"--blue-yellow", "250"}, {"--blue-yellow", "0..100"}},
        UsageCase{"SliderAbove", 3, {"--slider", "11303=500"}, {"11303", "0..100"}},
        UsageCase{"NotANumber", 3, {"--red-cyan", "ten"}, {"--red-cyan", "ten"}},
        UsageCase{"NotASlider", 3, {"--slider", "11300=5"}, {"11300", "not a slider"}},
        UsageCase{"NoSuchControl", 3, {"--click", "4242"}, {"4242"}},
        UsageCase{"LockedAndUnlocked", 3, {"--level", "5", "--red-cyan", "5"}, {"--level", "--red-cyan"}},
        UsageCase{"ChannelOnGrey", 1, {"--red-cyan", "40"}, {"--red-cyan", "Unlock", "grey"}},
        UsageCase{"ChannelOnGreyFormat", 3, {"--format", "grey", "--green-magenta", "40"}, {"--green-magenta", "grey"}},
        UsageCase{"UnlockClickOnGrey", 1, {"--click", "11600"}, {"11600", "disables", "grey"}},
        UsageCase{"RegionWithOneOffset", 3, {"--region", "10x10+5"}, {"--region", "WxH+X+Y"}},
        UsageCase{"RegionWithoutHeight", 3, {"--region", "10"}, {"--region", "WxH"}},
        UsageCase{"BadBackground", 3, {"--background", "1,2,300"}, {"--background"}},
        UsageCase{"BackgroundForAnEffectThatReadsNone",
                  3,
                  {"--background", "1,2,3"},
                  {"--background has no effect on threshold", "plug-in given as a file"}},
        UsageCase{"LosslessWithQuality", 3, {"--lossless", "--quality", "50"}, {"--lossless", "--quality"}},
        UsageCase{"EmptyOutputFormat", 3, {"--output-format", ""}, {"--output-format", "empty"}},
        UsageCase{"PercentOfANumberWithoutOne", 3, {"--click", "11600", "--slider", "11301=50%"}, {"'50%'"}},
        UsageCase{"BadFormat", 3, {"--format", "cmyk"}, {"--format", "--help"}},
        UsageCase{"ProgressAndQuiet", 3, {"--progress", "--quiet"}, {"--progress", "--quiet"}},
        UsageCase{"NegativeJobs", 3, {"-j", "-1"}, {"--jobs", "0..1024"}},
        UsageCase{"TooManyJobs", 3, {"-j", "5000"}, {"--jobs", "0..1024"}},
        UsageCase{"JobsNotANumber", 3, {"-j", "many"}, {"--jobs", "many"}},
        UsageCase{"JobsWithOneOutput", 3, {"-j", "2"}, {"--jobs", "--out-dir"}}),
    [](const auto& info) { return info.param.name; });

// One rule for every number: a sign and digits; one too large for any type
// is outside the option's range, not malformed.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ApplyUsageTest,
    ::testing::Values(
        UsageCase{"LevelBeyondInt", 3, {"--level", "99999999999"}, {"--level", "'99999999999' is outside 0..100"}},
        UsageCase{"LevelBeyond64Bits", 3, {"--level", "-99999999999999999999999"}, {"--level", "outside 0..100"}},
        UsageCase{"SliderBeyondInt", 3, {"--slider", "11301=4294967296"}, {"11301", "outside 0..100"}},
        UsageCase{"ClickBeyond16Bits", 3, {"--click", "65536"}, {"--click", "'65536' is outside 0..65535"}},
        UsageCase{"BackgroundBeyondInt", 3, {"--background", "1,2,99999999999"}, {"--background", "outside 0..255"}},
        UsageCase{"JobsBeyondInt", 3, {"-j", "99999999999"}, {"--jobs", "outside 0..1024"}},
        UsageCase{"TwoSigns", 3, {"--level", "+-5"}, {"--level", "'+-5' is not a whole number"}},
        UsageCase{"SignAlone", 3, {"--blue-yellow", "+"}, {"--blue-yellow", "not a whole number"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ApplyTest, SeedBeyondItsRangeIsOutsideIt)
{
    writeImage(dir / "in.png", pattern(4, 4, 3));
    // Only 16 bits reach the effect: more would repeat a picture under another seed.
    for (const char* seed : {"65536", "-1", "2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(seed);
        const auto r = runFx({"apply", "wind", dir / "in.png", "-o", dir / "out.png", "--seed", seed});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(fmt::format("--seed: '{}' is outside 0..65535", seed)), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.png"});
    }
}

// A leading '+' is taken by every number alike.
TEST_F(ApplyTest, LeadingPlusIsTakenEverywhere)
{
    writeImage(dir / "in.png", pattern(20, 12, 3));
    const std::vector<std::vector<std::string>> pairs[] = {
        {{"--level", "+50"}, {"--level", "50"}},
        {{"--click", "+11600", "--slider", "+11301=+60"}, {"--click", "11600", "--slider", "11301=60"}},
        {{"--region", "+30x5+1+2", "--level", "9"}, {"--region", "30x5+1+2", "--level", "9"}},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0][1]);
        auto r = apply(dir / "in.png", dir / "plus.png", pair[0]);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = apply(dir / "in.png", dir / "plain.png", pair[1]);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readImage(dir / "plus.png").data, readImage(dir / "plain.png").data);
    }
    const auto r = runFx({"apply", "wind", dir / "in.png", "-o", dir / "out.png", "--seed", "+5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Values as people write them: choices and words in any case, a percent
// sign where the panel's read-out shows one, and a repeated option taking
// its last value; each gives the picture of its plain spelling.
TEST_F(ApplyTest, ValuesAsPeopleWriteThem)
{
    writeImage(dir / "in.png", pattern(24, 16, 3));
    const struct {
        std::string effect;
        std::vector<std::string> given;
        std::vector<std::string> plain;
    } cases[] = {
        {"wind", {"--method", "BLAST", "--direction", "Right"}, {"--method", "blast", "--direction", "right"}},
        {"wave",
         {"--direction", "Horizontal", "--shape", "SQUARE"},
         {"--direction", "horizontal", "--shape", "square"}},
        {"stucco", {"--light", "Bottom-Right"}, {"--light", "bottom-right"}},
        {"threshold", {"--level", "40%"}, {"--level", "40"}},
        {"threshold", {"--red-cyan", "+30%", "--blue-yellow", "70%"}, {"--red-cyan", "30", "--blue-yellow", "70"}},
        {"threshold", {"--format", "RGB555", "--level", "60"}, {"--format", "rgb555", "--level", "60"}},
        {"threshold", {"--level", "10", "--level", "60"}, {"--level", "60"}},
        {"wind", {"--seed", "9", "--method", "wind", "--method", "stagger"}, {"--method", "stagger"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect + " " + c.given[1]);
        for (const auto& [options, name] : {std::pair{c.given, "given.png"}, std::pair{c.plain, "plain.png"}}) {
            std::vector<std::string> args{"apply", c.effect, dir / "in.png", "-o", dir / name};
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {"--seed", "1"});
            const auto r = runFx(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(fileBytes(dir / "given.png"), fileBytes(dir / "plain.png"));
    }
    // Only where the read-out shows one: Wave's amplitude is a bare number.
    const auto r = runFx({"apply", "wave", dir / "in.png", "-o", dir / "out.png", "--amplitude", "50%"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--amplitude: '50%' is not a whole number"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

// "gray" is taken as well as "grey".
TEST_F(ApplyTest, GrayIsGrey)
{
    const auto in = pattern(20, 12, 3);
    writeImage(dir / "in.png", in);
    auto r = apply(dir / "in.png", dir / "gray.png", {"--format", "gray", "--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = apply(dir / "in.png", dir / "grey.png", {"--format", "grey", "--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readImage(dir / "gray.png").data, readImage(dir / "grey.png").data);
    // Rules out that both spellings were accepted and then ignored, which would also give two
    // equal outputs.
    EXPECT_NE(readImage(dir / "gray.png").data, readImage(dir / "in.png").data);
}

TEST_F(ApplyTest, LevelOnGreyWorksThoughTheLockButtonsAreDisabled)
{
    const auto in = pattern(12, 12, 1);
    writeImage(dir / "in.png", in);
    // One level for the whole image needs no unlocking, so it works where --red-cyan is refused.
    // Level 75 gives a cut-off of 191.
    const auto r = apply(dir / "in.png", dir / "out.png", {"--level", "75"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectThresholded(in, readImage(dir / "out.png"), {75, 75, 75});
}

// ---- input, output and processing errors: exit 1, one line, nothing written ----

struct ErrorCase {
    const char* name;
    // Runs before the folder is recorded, so whatever it creates counts as the starting state that
    // fx must preserve.
    std::function<void(const TempFolder&)> setUp;  // makes in.* and whatever else
    std::string input;
    std::string output;  // relative to the folder
    std::vector<std::string> extra;
    std::string said;
    // Set for rows that rely on file permissions, which root would pass straight through.
    bool needsNonRoot = false;
    // The last two members have defaults, so most rows can leave them out.
    std::string effect = "threshold";
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyErrorTest : public ApplyTest, public ::testing::WithParamInterface<ErrorCase> {};

// Runs the case's fx on what its set-up made in `dir`; returns whether every
// check passed.
bool exitsOneWithOneLineAndLosesNothing(const ErrorCase& c, const TempFolder& dir)
{
    // Taken after the set-up and before fx runs. The names and the bytes of regular files are both
    // kept, so an added, removed or altered file is detected.
    const auto namesBefore = dir.names();
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& name : namesBefore)
        if (std::filesystem::is_regular_file(dir / name)) before.emplace_back(name, fileBytes(dir / name));

    std::vector<std::string> args{"apply", c.effect, dir / c.input, "-o", dir / c.output, "--seed", "1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The one style: the file first, in quotes; nothing of the image library's inner names.
    EXPECT_TRUE(r.err.starts_with("fx: error: '")) << r.err;
    // These words would appear if the library's own error text were passed on without rewording.
    for (const char* inner : {"magick2vips", "libMagick", "Vips", "vips_", "@ error/"})
        EXPECT_EQ(r.err.find(inner), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    // No output, no temporary, the input as it was.
    EXPECT_EQ(dir.names(), namesBefore);
    for (const auto& [name, bytes] : before) EXPECT_EQ(fileBytes(dir / name), bytes) << name;
    // Looks inside the folders too, because a row may aim its output into one, such as "locked".
    // The set-ups leave their folders empty, so anything found there came from fx.
    for (const auto& name : namesBefore)
        if (std::filesystem::is_directory(dir / name)) {
            EXPECT_TRUE(std::filesystem::is_empty(dir / name)) << name;
        }
    // Turns the recorded EXPECT failures into a value that a child process can report. It also
    // covers failures from earlier in the same test.
    return !::testing::Test::HasFailure();
}

TEST_P(ApplyErrorTest, ExitsOneWithOneLineAndLosesNothing)
{
    const auto& c = GetParam();
    c.setUp(dir);
    if (!c.needsNonRoot) {
        exitsOneWithOneLineAndLosesNothing(c, dir);
        return;
    }
    // Permissions do not bind root: the checks run as a user without
    // privileges, in a child process that reports their failures.
    handToUnprivileged(dir.path());
    // Failures recorded in a child process do not reach this process's test state, so the returned
    // value is what makes the test fail here.
    const bool passed = passesUnprivileged([&] { return exitsOneWithOneLineAndLosesNothing(c, dir); });
    EXPECT_TRUE(passed);
}

// The image is 10 x 10, which the region rows depend on: 5x5+10+0 starts one column past the right
// edge, and 5x5-5-5 ends just before the first pixel.
void goodPng(const TempFolder& d)
{
    writeImage(d / "in.png", pattern(10, 10, 3));
}

std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk with its CRC, whose length field says `claimed` (0: its true length).
std::string pngChunk(const std::string& type, const std::string& data, std::uint32_t claimed = 0)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : type + data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32(claimed != 0 ? claimed : static_cast<std::uint32_t>(data.size())) + type + data + be32(~crc);
}

// A PNG's signature and header for width x height, 8-bit grey.
std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", be32(width) + be32(height) + std::string("\x08\0\0\0\0", 5));
}

// The bytes of a good 40 x 40 image, cut to `keep` of its length.
void truncatedCopy(const TempFolder& d, const std::string& name, double keep)
{
    writeImage(d / ("full-" + name), pattern(40, 40, 3));
    const auto bytes = fileBytes(d / ("full-" + name));
    writeBytes(d / name, bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep)));
    std::filesystem::remove(d / ("full-" + name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyErrorTest,
    ::testing::Values(
        ErrorCase{"MissingInput", [](const TempFolder&) {}, "in.png", "out.png", {}, "no such file"},
        ErrorCase{"UnreadableInput",
                  [](const TempFolder& d) {
                      goodPng(d);
                      std::filesystem::permissions(d / "in.png", std::filesystem::perms::none);
                  },
                  "in.png",
                  "out.png",
                  {},
                  "permission denied",
                  true},
        ErrorCase{"NotAnImage",
                  [](const TempFolder& d) { writeBytes(d / "in.png", "just some text\n"); },
                  "in.png",
                  "out.png",
                  {},
                  "not an image"},
        ErrorCase{"TruncatedImage",
                  [](const TempFolder& d) {
                      writeImage(d / "full.png", pattern(200, 200, 3));
                      const auto bytes = fileBytes(d / "full.png");
                      writeBytes(d / "in.png", bytes.substr(0, bytes.size() / 2));
                      std::filesystem::remove(d / "full.png");
                  },
                  "in.png",
                  "out.png",
                  {},
                  "truncated"},
        // The BMP loader's own wording, made plain.
        ErrorCase{"TruncatedBmp",
                  [](const TempFolder& d) {
                      writeImage(d / "full.bmp", pattern(40, 30, 3));
                      writeBytes(d / "in.bmp", fileBytes(d / "full.bmp").substr(0, 40));
                      std::filesystem::remove(d / "full.bmp");
                  },
                  "in.bmp",
                  "out.png",
                  {},
                  "in.bmp': damaged or truncated image (improper image header)"},
        ErrorCase{"EmptyFile",
                  [](const TempFolder& d) { writeBytes(d / "in.png", ""); },
                  "in.png",
                  "out.png",
                  {},
                  "in.png': empty file (0 bytes)"},
        ErrorCase{"TruncatedJpeg",
                  [](const TempFolder& d) { truncatedCopy(d, "in.jpg", 0.6); },
                  "in.jpg",
                  "out.png",
                  {},
                  "damaged or truncated"},
        // The effect can finish on the rows the file still has; the output
        // cannot, and the decoder's failure is what is said.
        ErrorCase{"TruncatedBelowTheRegion",
                  [](const TempFolder& d) { truncatedCopy(d, "in.png", 0.5); },
                  "in.png",
                  "out.png",
                  {"--region", "40x5+0+0"},
                  "damaged or truncated"},
        // Written behind the effect (Wave), or after it (Stucco): stopped
        // either way, nothing left.
        ErrorCase{"TruncatedUnderWave",
                  [](const TempFolder& d) { truncatedCopy(d, "in.png", 0.5); },
                  "in.png",
                  "out.png",
                  {},
                  "damaged or truncated",
                  false,
                  "wave"},
        ErrorCase{"TruncatedJpegUnderStucco",
                  [](const TempFolder& d) { truncatedCopy(d, "in.jpg", 0.6); },
                  "in.jpg",
                  "out.png",
                  {},
                  "damaged or truncated",
                  false,
                  "stucco"},
        ErrorCase{"TruncatedPngHeader",
                  [](const TempFolder& d) { truncatedCopy(d, "in.png", 0.05); },
                  "in.png",
                  "out.png",
                  {},
                  "damaged or truncated"},
        // One byte of the pixel data changed: its chunk's CRC no longer matches.
        ErrorCase{"CorruptChunk",
                  [](const TempFolder& d) {
                      writeImage(d / "full.png", pattern(40, 40, 3));
                      auto bytes = fileBytes(d / "full.png");
                      const auto idat = bytes.find("IDAT");
                      bytes[idat + 20] = static_cast<char>(bytes[idat + 20] ^ 0x55);
                      writeBytes(d / "in.png", bytes);
                      std::filesystem::remove(d / "full.png");
                  },
                  "in.png",
                  "out.png",
                  {},
                  "damaged"},
        ErrorCase{"FolderAsInput",
                  [](const TempFolder& d) { std::filesystem::create_directory(d / "in.png"); },
                  "in.png",
                  "out.png",
                  {},
                  "it is a folder"},
        // 32000 x 32000 declared in 77 bytes: within the sides, past the pixel limit.
        ErrorCase{"HugeDeclaredSize",
                  [](const TempFolder& d) {
                      writeBytes(d / "in.png", pngHeader(32000, 32000) +
                                                   pngChunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) +
                                                   pngChunk("IEND", ""));
                  },
                  "in.png",
                  "out.png",
                  {},
                  "more than the limit"},
        ErrorCase{"ChunkClaimsAGigabyte",
                  [](const TempFolder& d) {
                      writeBytes(d / "in.png", pngHeader(1, 1) + pngChunk("tEXt", std::string("a\0b", 3), 1u << 30));
                  },
                  "in.png",
                  "out.png",
                  {},
                  "its tEXt chunk claims 1073741824 bytes"},
        ErrorCase{"ZeroByZero",
                  [](const TempFolder& d) { writeBytes(d / "in.pgm", "P5\n0 0\n255\n"); },
                  "in.pgm",
                  "out.png",
                  {},
                  "gives no size"},
        ErrorCase{"ZeroByZeroPng",
                  [](const TempFolder& d) { writeBytes(d / "in.png", pngHeader(0, 0) + pngChunk("IEND", "")); },
                  "in.png",
                  "out.png",
                  {},
                  "damaged"},
        // The output is the input, and the run fails: the input stays as it was.
        ErrorCase{"SameFileFailing",
                  [](const TempFolder& d) { truncatedCopy(d, "in.png", 0.5); },
                  "in.png",
                  "in.png",
                  {},
                  "damaged or truncated"},
        ErrorCase{"SameFileBadRegion", goodPng, "in.png", "in.png", {"--region", "5x5+10+10"}, "outside"},
        ErrorCase{"TooWide",
                  [](const TempFolder& d) { writeImage(d / "in.png", pattern(32768, 1, 1)); },
                  "in.png",
                  "out.png",
                  {},
                  "32767"},
        ErrorCase{"TooTall",
                  [](const TempFolder& d) { writeImage(d / "in.png", pattern(1, 32768, 1)); },
                  "in.png",
                  "out.png",
                  {},
                  "32767"},
        ErrorCase{"RegionOutside", goodPng, "in.png", "out.png", {"--region", "5x5+10+0"}, "outside"},
        ErrorCase{"RegionAboveLeft", goodPng, "in.png", "out.png", {"--region", "5x5-5-5"}, "outside"},
        // Across the image's columns, wholly above or below its rows.
        ErrorCase{"RegionBelow", goodPng, "in.png", "out.png", {"--region", "5x5+0+10"}, "outside"},
        ErrorCase{"RegionAbove", goodPng, "in.png", "out.png", {"--region", "20x5-5-5"}, "outside"},
        ErrorCase{"OutputFolderMissing", goodPng, "in.png", "nowhere/out.png", {}, "nowhere"},
        ErrorCase{"OutputFolderUnwritable",
                  [](const TempFolder& d) {
                      goodPng(d);
                      std::filesystem::create_directory(d / "locked");
                      std::filesystem::permissions(d / "locked", std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::owner_exec);
                  },
                  "in.png",
                  "locked/out.png",
                  {},
                  "writable",
                  true},
        ErrorCase{"OutputExtensionUnknown", goodPng, "in.png", "out.xyz", {}, ".xyz"},
        ErrorCase{"OutputWithoutExtension", goodPng, "in.png", "out", {}, "extension"},
        ErrorCase{"OutputIsAFolder",
                  [](const TempFolder& d) {
                      goodPng(d);
                      std::filesystem::create_directory(d / "sub");
                  },
                  "in.png",
                  "sub",
                  {},
                  "is a folder"},
        // Control characters in names are shown escaped, the message stays one line.
        ErrorCase{"NewlineInInputName", goodPng, "no\nsuch.png", "out.png", {}, "no\\nsuch.png"},
        ErrorCase{"EscapeInOutputName", goodPng, "in.png", "out\x1b[2J.xyz", {}, "out\\x1b[2J.xyz"}),
    [](const auto& info) { return info.param.name; });

// ---- settings are refused before the pixels are read ----

// A PNG whose header reads but whose pixels are cut off: decoding it fails,
// so a usage error shows the settings were refused first.
void truncatedPng(const std::filesystem::path& path, int bands)
{
    const auto full = path.parent_path() / "full.png";
    writeImage(full, pattern(300, 200, bands));
    // The header lies in the first half, so size and number of bands can still be read. Grey rows
    // need that to be refused on the header alone.
    const auto bytes = fileBytes(full);
    writeBytes(path, bytes.substr(0, bytes.size() / 2));
    std::filesystem::remove(full);
}

struct AheadCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> input;  // makes in.png, or nothing
    std::vector<std::string> options;
    // The code tells the stages apart: 2 for settings that were refused, 1 for a fault in the
    // region or the image.
    int exitCode;
    std::vector<std::string> said;
};

void PrintTo(const AheadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsAheadTest : public ApplyTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(SettingsAheadTest, RefusedBeforeThePixels)
{
    const auto& c = GetParam();
    c.input(dir / "in.png");
    // Recorded after the input is made, so a row that makes none expects the folder to stay empty.
    const auto names = dir.names();
    const auto r = apply(dir / "in.png", dir / "out.png", c.options);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const auto& text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << "'" << text << "' in " << r.err;
    EXPECT_EQ(dir.names(), names);
}

const auto kColourCut = [](const std::filesystem::path& p) { truncatedPng(p, 3); };
const auto kGreyCut = [](const std::filesystem::path& p) { truncatedPng(p, 1); };
const auto kSmall = [](const std::filesystem::path& p) { writeImage(p, pattern(10, 10, 3)); };
const auto kNone = [](const std::filesystem::path&) {};

// Most rows have two things wrong, and the message shows which was found first: settings, then the
// region, then the pixels. In RegionBeforePixels column 900 lies beyond the 300 of a file that is
// also cut off, and "outside" has to be reported. ThenThePixels removes the earlier faults, so the
// truncated data finally shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAheadTest,
    ::testing::Values(
        AheadCase{"NoSuchControl", kColourCut, {"--click", "12345"}, 2, {"fx: usage: ", "12345"}},
        AheadCase{"OutOfRange", kColourCut, {"--level", "101"}, 2, {"fx: usage: ", "outside 0..100"}},
        AheadCase{"BeforeTheInputIsOpened", kNone, {"--slider", "11301=500"}, 2, {"fx: usage: ", "outside 0..100"}},
        // What only a grey image refuses is found from the header.
        AheadCase{"RefusedForGrey", kGreyCut, {"--red-cyan", "40"}, 2, {"fx: usage: ", "--red-cyan", "grey"}},
        AheadCase{"RefusedForGreyFormat", kColourCut, {"--format", "grey", "--click", "11600"}, 2, {"11600", "grey"}},
        // A usage error comes before a region outside the image.
        AheadCase{"UsageBeforeRegion", kSmall, {"--region", "5x5+50+50", "--click", "4242"}, 2, {"4242"}},
        // Good settings: the region and then the pixels are what is wrong.
        AheadCase{"RegionBeforePixels", kColourCut, {"--region", "5x5+900+0"}, 1, {"fx: error: ", "outside"}},
        AheadCase{"ThenThePixels", kColourCut, {"--level", "50"}, 1, {"fx: error: ", "truncated"}}),
    [](const auto& info) { return info.param.name; });

// An 8-bit CIELAB TIFF (three channels, which libvips holds packed in four)
// is read as its colours: the picture it was made from, but for the
// rounding of the Lab round trip (up to 3 levels, as libvips converts).
TEST_F(ApplyTest, LabTiffIsReadAsItsColours)
{
    // The test calls libvips itself, so the library has to be started in this process as well as
    // in fx.
    ASSERT_EQ(VIPS_INIT("fx_apply_test"), 0);
    // A photograph's colours, which 8-bit Lab holds closely.
    vips::VImage::new_from_file(SAMPLE_IMAGE).crop(100, 100, 40, 30).write_to_file((dir / "rgb.png").c_str());
    // The reference is read back from the cropped PNG, the same file that the Lab version is made
    // from.
    const auto in = readImage(dir / "rgb.png");
    vips::VImage::new_from_file((dir / "rgb.png").c_str())
        .colourspace(VIPS_INTERPRETATION_LAB)
        .Lab2LabQ()
        .write_to_file((dir / "lab.tif").c_str());
    // Confirms that the file loads in the packed four-byte coding. Otherwise the test would pass
    // without touching the case it is for.
    ASSERT_EQ(vips::VImage::new_from_file((dir / "lab.tif").c_str()).coding(), VIPS_CODING_LABQ);

    // Level 0 keeps the colours as read, and --quiet silences the notice that this would cause.
    const auto r = apply(dir / "lab.tif", dir / "out.png", {"--level", "0", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readImage(dir / "out.png");
    ASSERT_EQ(out.bands, 3);
    // Equal sizes are required because the loop indexes both buffers with one counter.
    ASSERT_EQ(out.data.size(), in.data.size());
    int far = 0;
    // The samples are promoted to int before the subtraction, so a negative difference does not
    // wrap. Each comparison adds 0 or 1 to the count.
    for (std::size_t i = 0; i < in.data.size(); ++i) far += std::abs(out.data[i] - in.data[i]) > 3;
    EXPECT_EQ(far, 0);
}

// EFFECT as a path, to a file that is no plug-in.
TEST_F(ApplyTest, FileThatIsNoPluginIsAnError)
{
    writeImage(dir / "in.png", pattern(4, 4, 3));
    writeBytes(dir / "fake.so", "not a library");
    const auto r = runFx({"apply", dir / "fake.so", dir / "in.png", "-o", dir / "out.png"});
    // An effect given as a path that cannot be loaded is an error with the file, hence 1 and not
    // the 2 of a usage error.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("fx: error: ")) << r.err;
    EXPECT_NE(r.err.find("fake.so"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

// One bar for the whole run: reading, applying, writing, in that order, its
// percentage never going back, and 100% only once the output is written.
TEST_F(ApplyTest, ProgressCoversTheWholeRun)
{
    writeImage(dir / "in.png", pattern(600, 400, 3));
    const auto r = apply(dir / "in.png", dir / "out.png", {"--level", "50", "--progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.err.ends_with("\n")) << r.err;
    std::vector<std::string> phases;
    int last = -1;
    // The bar redraws itself by returning to the start of the line, so splitting at '\r' yields
    // one piece per draw. The final newline is cut off first to keep it out of the last piece.
    std::istringstream draws(r.err.substr(0, r.err.size() - 1));
    for (std::string draw; std::getline(draws, draw, '\r');) {
        // A draw that begins with '\r' leaves an empty piece in front of it.
        if (draw.empty()) continue;
        ASSERT_TRUE(draw.starts_with("threshold: ")) << draw;
        // "threshold: " is 11 characters long, and the phase runs from there to the next space.
        const std::string phase = draw.substr(11, draw.find(' ', 11) - 11);
        // Repeated draws of a phase collapse into one entry. A phase that came back later would be
        // added again and break the comparison below.
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
        // The number follows the bar's closing bracket. stoi skips the spaces before it and stops
        // at the percent sign.
        const int percent = std::stoi(draw.substr(draw.rfind(']') + 1));
        // Equal values are allowed between draws. Starting from -1 lets the first one be 0.
        EXPECT_GE(percent, last) << draw;
        last = percent;
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"reading", "applying", "writing"})) << r.err;
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
}

// ---- Ctrl-C ----

// A large grey image written by hand as PGM: quick to make and to read, and
// long enough to process that an interrupt lands while the effect runs.
void writeBigPgm(const std::filesystem::path& path)
{
    constexpr int kSide = 8000;
    std::string pgm = "P5\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    // The pixels start right after the text header, so its length is taken before the string grows
    // by 64,000,000 bytes.
    const std::size_t header = pgm.size();
    pgm.resize(header + static_cast<std::size_t>(kSide) * kSide);
    // The cast keeps the low byte. As 7 is odd, the samples run through all 256 values before they
    // repeat.
    for (std::size_t i = header; i < pgm.size(); ++i) pgm[i] = static_cast<char>(i * 7);
    writeBytes(path, pgm);
}

// Each signal ends the run as a shell reports it: 128 + the signal.
TEST_F(ApplyTest, InterruptDuringProcessingExits128PlusTheSignalAndWritesNothing)
{
    writeBigPgm(dir / "big.pgm");
    for (auto [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(sig);
        FxProcess fx({"apply", "threshold", dir / "big.pgm", "-o", dir / "out.png", "--level", "50", "--format",
                      "rgb555", "--progress", "--seed", "1"});
        ASSERT_TRUE(fx.waitForErr("threshold: applying", 20000)) << "no progress shown";
        fx.signal(sig);
        const auto r = fx.wait();
        EXPECT_EQ(r.exitCode, status) << r.err;
        EXPECT_EQ(r.err.find("100%"), std::string::npos) << "the run finished before the interrupt: " << r.err;
        EXPECT_NE(r.err.find("fx: cancelled, nothing written\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"big.pgm"});
    }
}

// Processing done, the (slow) PNG write under way: the interrupt still
// cancels, and neither the output nor its temporary is left.
TEST_F(ApplyTest, InterruptDuringTheWriteExits130AndWritesNothing)
{
    // Noise does not compress: writing 81 MB of it takes seconds, long enough
    // for the signal to land even on a loaded machine or under a sanitizer.
    constexpr int kSide = 9000;
    std::string pgm = "P5\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    const std::size_t header = pgm.size();
    pgm.resize(header + static_cast<std::size_t>(kSide) * kSide);
    std::uint32_t noise = 12345;
    for (std::size_t i = header; i < pgm.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        pgm[i] = static_cast<char>(noise >> 24);
    }
    writeBytes(dir / "noise.pgm", pgm);
    pgm.clear();

    FxProcess fx({"apply", "threshold", dir / "noise.pgm", "-o", dir / "out.png", "--progress", "--seed", "1"});
    // The bar's writing phase: the write is under way.
    ASSERT_TRUE(fx.waitForErr("threshold: writing", 60000)) << "the effect did not finish";
    fx.signal(SIGINT);
    const auto r = fx.wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("fx: cancelled, nothing written\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"noise.pgm"});
}

// Whether `pid` has `count` child processes within the time.
bool waitForChildren(pid_t pid, std::size_t count, int timeoutMs)
{
    const auto path = fmt::format("/proc/{}/task/{}/children", pid, pid);
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        std::ifstream list(path);
        std::size_t children = 0;
        for (std::string child; list >> child;) ++children;
        if (children >= count) return true;
        ::usleep(5 * 1000);
    }
    return false;
}

TEST_F(ApplyTest, InterruptStopsABatchAndItsWorkers)
{
    writeBigPgm(dir / "one.pgm");
    std::filesystem::copy_file(dir / "one.pgm", dir / "two.pgm");
    std::filesystem::copy_file(dir / "one.pgm", dir / "three.pgm");
    std::filesystem::create_directory(dir / "out");
    for (auto [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(sig);
        // Only fx itself is signalled, once both workers run: it passes the
        // signal on to them.
        FxProcess fx({"apply", "wind", dir / "one.pgm", dir / "two.pgm", dir / "three.pgm", "--out-dir", dir / "out",
                      "-j", "2", "--format", "rgb555", "--seed", "1", "--progress"});
        ASSERT_TRUE(waitForChildren(fx.pid(), 2, 20000));
        fx.signal(sig);
        const auto r = fx.wait();
        EXPECT_EQ(r.exitCode, status) << r.err;
        // The two images running are named, the third was never started.
        for (const char* name : {"one.pgm", "two.pgm"})
            EXPECT_NE(r.err.find("fx: cancelled '" + (dir / name).string() + "' while it ran, nothing written\n"),
                      std::string::npos)
                << r.err;
        EXPECT_EQ(r.err.find("three.pgm"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("fx: cancelled; 1 of 3 images were not started\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
}

// ---- batch ----

TEST_F(ApplyTest, BatchFinishesTheGoodImagesWhenOneFails)
{
    const auto a = pattern(20, 10, 3);
    const auto b = pattern(11, 13, 1);
    writeImage(dir / "a.png", a);
    writeImage(dir / "b.png", b);
    // Placed between the good images on the command line, so b.png has to be handled although a
    // failure precedes it.
    writeBytes(dir / "broken.png", "\x89PNG\r\n\x1a\n garbage");
    std::filesystem::create_directory(dir / "out");

    const auto r = runFx({"apply", "threshold", dir / "a.png", dir / "broken.png", dir / "b.png", "--out-dir",
                          dir / "out", "-j", "2", "--level", "50", "--seed", "3"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Results on stdout in input order, the failure on stderr in the one style.
    EXPECT_EQ(r.out, "ok " + (dir / "a.png").string() + " -> " + (dir / "out" / "a.png").string() + "\nok " +
                         (dir / "b.png").string() + " -> " + (dir / "out" / "b.png").string() + "\n");
    EXPECT_TRUE(r.err.starts_with("fx: error: '" + (dir / "broken.png").string() + "': damaged or truncated image"))
        << r.err;
    EXPECT_TRUE(r.err.ends_with("\nfx: error: 1 of 3 images failed\n")) << r.err;
    // Exactly the error and the summary; a good image adds nothing to stderr.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    std::vector<std::string> outputs;
    for (const auto& e : std::filesystem::directory_iterator(dir / "out")) outputs.push_back(e.path().filename());
    // A directory iterator gives no particular order, so the names are sorted before the
    // comparison.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"a.png", "b.png"}));
    expectThresholded(a, readImage(dir / "out" / "a.png"), {50, 50, 50});
    // This input has one band and the first had three, so images of different kinds share one
    // batch and one level.
    expectThresholded(b, readImage(dir / "out" / "b.png"), {50, 50, 50});
}

TEST_F(ApplyTest, JobsZeroMeansOnePerCore)
{
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args{"apply", "threshold"};
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writeImage(dir / name, pattern(6, 5, 3));
        args.push_back(dir / name);
    }
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "0", "--level", "50"});
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The test requires that 0 is accepted and every image is done. It does not measure how many
    // workers ran.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    for (const char* name : {"a.png", "b.png", "c.png"})
        expectThresholded(pattern(6, 5, 3), readImage(dir / "out" / name), {50, 50, 50});
}

// A missing output folder is made (with its parents), once the settings are
// accepted; one that cannot be made is refused with the reason.
TEST_F(ApplyTest, BatchRefusesSameNamesAndMakesAMissingFolder)
{
    std::filesystem::create_directories(dir / "one");
    std::filesystem::create_directories(dir / "two");
    std::filesystem::create_directories(dir / "out");
    writeImage(dir / "one" / "x.png", pattern(4, 4, 3));
    writeImage(dir / "two" / "x.png", pattern(4, 4, 3));

    auto r = runFx({"apply", "threshold", dir / "one" / "x.png", dir / "two" / "x.png", "--out-dir", dir / "out"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("would both be written to '" + (dir / "out" / "x.png").string() + "'"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));

    r = runFx({"apply", "threshold", dir / "one" / "x.png", "--out-dir", dir / "missing" / "deeper", "--level", "50"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok " + (dir / "one" / "x.png").string() + " -> " +
                         (dir / "missing" / "deeper" / "x.png").string() + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "missing" / "deeper" / "x.png"));

    r = runFx({"apply", "threshold", dir / "one" / "x.png", "--out-dir", dir / "two" / "x.png" / "below"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot create the output folder"), std::string::npos) << r.err;

    r = runFx({"apply", "threshold", dir / "one" / "x.png", "--out-dir", dir / "two" / "x.png"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;

    // Settings are refused before any worker starts.
    r = runFx({"apply", "threshold", dir / "one" / "x.png", "--out-dir", dir / "out", "--level", "500"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("0..100"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    r = runFx({"apply", "threshold", dir / "one" / "x.png", "--out-dir", dir / "unmade", "--level", "500"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "unmade"));
}

// ---- what fx prints, where ----

// The help button clicked during apply: its box goes to stderr (stdout is no
// place for it) or nowhere with --quiet; the image is written either way.
TEST_F(ApplyTest, MessageBoxesDuringApplyGoToStderr)
{
    writeImage(dir / "in.png", pattern(6, 6, 3));
    // fx help prints the same box on stdout, which gives the reference text without repeating it
    // here.
    const auto help = runFx({"help", "threshold"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    // An empty reference would let the comparison below succeed with no box shown at all.
    ASSERT_FALSE(help.out.empty());

    // --level 50: a run that changes the image, so that the box is all stderr says.
    auto r = apply(dir / "in.png", dir / "out.png", {"--click", "30000", "--level", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared, so the box must arrive unaltered and alone.
    EXPECT_EQ(r.err, help.out);
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));

    std::filesystem::remove(dir / "out.png");
    // No level this time, so --quiet has both the box and the notice about an unchanged image to
    // suppress.
    r = apply(dir / "in.png", dir / "out.png", {"--click", "30000", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
}

// A stderr that cannot be written costs the messages, never the run: the exit
// code is the one the run earned.
TEST_F(ApplyTest, UnwritableStderrKeepsTheExitCode)
{
    const auto in = pattern(12, 8, 3);
    writeImage(dir / "in.png", in);
    const Streams full{"", "/dev/full", ""};
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        // The progress bar.
        {{"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--level", "50", "--progress"}, 0},
        {{"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--level", "50", "--click", "30000"}, 0},
        {{"apply", "threshold", dir / "missing.png", "-o", dir / "out.png", "--quiet"}, 1},
        {{"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--level", "500"}, 2},
        {{"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--format", "CMYK"}, 2},
        {{"apply", "threshold", dir / "in.png", "--out-dir", dir / "in.png" / "none"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::filesystem::remove(dir / "out.png");
        const auto r = runFx(c.args, full);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.exitCode == 0) expectThresholded(in, readImage(dir / "out.png"), {50, 50, 50});
    }
}

}  // namespace
}  // namespace fxtest
