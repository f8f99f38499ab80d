// fx apply stucco end to end: the real binary on the sample photograph and
// on small images made here. The checks are properties a person sees
// (cracks darken, a seed repeats the picture, options reach the panel),
// never pixels copied from an fx run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

class StuccoCliTest : public ::testing::Test {
protected:
    TempFolder dir;

    RunResult stucco(const std::string& input, const std::string& output, std::vector<std::string> options = {})
    {
        std::vector<std::string> args{"apply", "stucco", input, "-o", output};
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args);
    }
    Pixels applied(const std::string& name, std::vector<std::string> options)
    {
        const auto r = stucco(SAMPLE_IMAGE, dir / name, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readImage(dir / name);
    }
};

// Samples darker than the source by more than `by`, over the colour bands.
int darker(const Pixels& in, const Pixels& out, int by)
{
    int n = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int b = 0; b < 3; ++b) n += out.at(x, y, b) + by < in.at(x, y, b);
    return n;
}

TEST_F(StuccoCliTest, TheSampleShowsCracksAndRelief)
{
    const Pixels in = readImage(SAMPLE_IMAGE);
    const Pixels cracked = applied("cracked.png", {"--seed", "3", "--quiet"});
    const Pixels smooth = applied("smooth.png", {"--seed", "3", "--depth", "0", "--quiet"});
    ASSERT_EQ(cracked.width, in.width);
    ASSERT_EQ(cracked.height, in.height);
    const int samples = in.width * in.height * 3;
    // Without cracks only the relief's strongest shadows darken; the cracks
    // darken several per cent of the picture.
    EXPECT_LT(darker(in, smooth, 0), samples / 100);
    EXPECT_GT(darker(in, cracked, 8), samples / 20);
    // Elsewhere the picture brightens: untouched pixels by 6, lit edges more.
    int brighter = 0, lifted = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int b = 0; b < 3; ++b) {
                const int d = smooth.at(x, y, b) - in.at(x, y, b);
                brighter += d == 6 || (d >= 0 && smooth.at(x, y, b) == 255);
                lifted += d > 12;
            }
    EXPECT_GT(brighter, samples / 2);
    EXPECT_GT(lifted, samples / 200) << "the relief lifts edges facing the light";
}

TEST_F(StuccoCliTest, TheSeedFixesThePicture)
{
    // Without --seed fx says which seed it took; that seed makes it again.
    const auto first = stucco(SAMPLE_IMAGE, dir / "first.png");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto at = first.err.find("seed ");
    ASSERT_NE(at, std::string::npos) << first.err;
    const std::string seed = first.err.substr(at + 5, first.err.find('\n', at) - at - 5);
    const Pixels again = applied("again.png", {"--seed", seed, "--quiet"});
    EXPECT_EQ(again.data, readImage(dir / "first.png").data);
    const Pixels other = applied("other.png", {"--seed", std::to_string(std::stoi(seed) + 1), "--quiet"});
    EXPECT_NE(other.data, again.data);
}

// All 16 bits of the seed reach the generator: 1 and 32769 differ only in
// bit 15.
TEST_F(StuccoCliTest, SeedsDifferingOnlyInBit15GiveDifferentPictures)
{
    const Pixels one = applied("one.png", {"--seed", "1", "--quiet"});
    const Pixels other = applied("other.png", {"--seed", "32769", "--quiet"});
    EXPECT_NE(other.data, one.data);
}

TEST_F(StuccoCliTest, OptionsWorkThePanel)
{
    const Pixels in = readImage(SAMPLE_IMAGE);
    const Pixels defaults = applied("defaults.png", {"--seed", "5", "--quiet"});
    // The panel's own defaults, named.
    const Pixels named = applied("named.png", {"--seed", "5", "--quiet", "--light", "top-right", "--brightness", "9",
                                               "--spacing", "15", "--depth", "6"});
    EXPECT_EQ(named.data, defaults.data);
    for (const auto& [option, value] : std::vector<std::pair<std::string, std::string>>{
             {"--light", "bottom-left"}, {"--spacing", "40"}, {"--depth", "2"}}) {
        SCOPED_TRACE(option);
        EXPECT_NE(applied("changed.png", {"--seed", "5", "--quiet", option, value}).data, defaults.data);
    }
    // Brightness draws no random numbers: the cracks stay where they are and
    // only darken more, so no sample gets lighter and the cracked ones darker.
    const Pixels dark = applied("dark.png", {"--seed", "5", "--quiet", "--brightness", "1"});
    const Pixels light = applied("light.png", {"--seed", "5", "--quiet", "--brightness", "10"});
    int lighter = 0, darkened = 0;
    for (std::size_t i = 0; i < dark.data.size(); ++i) {
        lighter += dark.data[i] > light.data[i];
        darkened += dark.data[i] < light.data[i];
    }
    EXPECT_EQ(lighter, 0);
    EXPECT_GT(darkened, static_cast<int>(in.data.size() / 20));
}

TEST_F(StuccoCliTest, SpacingZeroEndsAndRangesAreChecked)
{
    writeImage(dir / "in.png", pattern(40, 30, 3));
    auto r = stucco(dir / "in.png", dir / "zero.png", {"--spacing", "0", "--depth", "10", "--seed", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [option, value] : std::vector<std::pair<std::string, std::string>>{
             {"--depth", "11"}, {"--brightness", "0"}, {"--spacing", "101"}, {"--light", "up"}}) {
        SCOPED_TRACE(option + " " + value);
        r = stucco(dir / "in.png", dir / "bad.png", {option, value});
        EXPECT_EQ(r.exitCode, 2) << r.err;
    }
}

TEST_F(StuccoCliTest, OutsideTheRegionTheImageStays)
{
    const Pixels in = pattern(40, 30, 3);
    writeImage(dir / "in.png", in);
    const auto r = stucco(dir / "in.png", dir / "out.png", {"--region", "20x10+8+6", "--seed", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Pixels out = readImage(dir / "out.png");
    int changedInside = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int b = 0; b < 3; ++b) {
                if (x >= 8 && x < 28 && y >= 6 && y < 16)
                    changedInside += out.at(x, y, b) != in.at(x, y, b);
                else
                    ASSERT_EQ(out.at(x, y, b), in.at(x, y, b)) << x << "," << y;
            }
    EXPECT_GT(changedInside, 20 * 10 * 3 / 2);
}

// The percentages of the progress bar's draws, in order, and whether the
// last one was drawn in the effect's phase.
struct Draws {
    std::vector<int> percents;
    bool lastApplying = false;
};
Draws drawsOf(const std::string& err)
{
    Draws draws;
    std::istringstream lines(err);
    for (std::string draw; std::getline(lines, draw, '\r');) {
        draw.resize(std::min(draw.size(), draw.find('\n')));  // what follows the bar's last draw
        const auto close = draw.rfind(']');
        if (!draw.starts_with("stucco: ") || close == std::string::npos) continue;
        draws.percents.push_back(std::stoi(draw.substr(close + 1)));
        draws.lastApplying = draw.starts_with("stucco: applying");
    }
    return draws;
}

// Ctrl-C while the cracks are drawn stops the effect at its next row or
// band: the bar hardly moves after the signal, where a run that went on to
// the end of the effect would fill its phase of the bar (35 to 65 %).
TEST_F(StuccoCliTest, InterruptStopsTheEffectWhereItIs)
{
    // 8000 x 8000 grey with the densest cracks: seconds in the effect.
    constexpr int kSide = 8000;
    std::string pgm = "P5\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    const std::size_t header = pgm.size();
    pgm.resize(header + static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = header; i < pgm.size(); ++i) pgm[i] = static_cast<char>(i * 7);
    writeBytes(dir / "big.pgm", pgm);
    pgm.clear();

    FxProcess fx({"apply", "stucco", dir / "big.pgm", "-o", dir / "out.pgm", "--spacing", "1", "--depth", "10",
                  "--progress", "--seed", "1"});
    // A little way into the effect: the last draw before the signal.
    int atSignal = 0;
    ASSERT_TRUE(fx.waitForErrUntil(
        [&atSignal](const std::string& err) {
            const Draws draws = drawsOf(err);
            if (draws.lastApplying) atSignal = draws.percents.back();
            return atSignal >= 37;
        },
        60000))
        << "the effect did not get under way";
    fx.signal(SIGINT);
    const auto r = fx.wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("fx: cancelled, nothing written\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"big.pgm"});

    ASSERT_LT(atSignal, 55) << "the effect ran too far before the signal to tell: " << r.err;
    // Later draws only from the rows and bands under way when it came.
    EXPECT_LE(drawsOf(r.err).percents.back(), atSignal + (65 - atSignal) / 2) << r.err;
}

}  // namespace
}  // namespace fxtest
