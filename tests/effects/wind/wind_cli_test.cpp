// fx apply wind end to end (the real binary and plug-in): the options click
// the panel's buttons, Blast streaks the sample photograph, and a seed gives
// the same image every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

class WindCliTest : public ::testing::Test {
protected:
    TempFolder dir;

    RunResult apply(const std::string& input, const std::string& output, std::vector<std::string> options)
    {
        std::vector<std::string> args{"apply", "wind", input, "-o", output};
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args);
    }
    Pixels applied(const std::string& input, std::vector<std::string> options)
    {
        const auto r = apply(input, dir / "out.png", options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readImage(dir / "out.png");
    }
};

// Neighbours along a row with all bands equal, as a share of all neighbours.
double equalNeighbours(const Pixels& p)
{
    long equal = 0, all = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x + 1 < p.width; ++x) {
            bool same = true;
            for (int b = 0; b < p.bands; ++b) same = same && p.at(x, y, b) == p.at(x + 1, y, b);
            equal += same;
            ++all;
        }
    return static_cast<double>(equal) / static_cast<double>(all);
}

bool samePixel(const Pixels& a, int xa, const Pixels& b, int xb, int y)
{
    for (int band = 0; band < a.bands; ++band)
        if (a.at(xa, y, band) != b.at(xb, y, band)) return false;
    return true;
}

TEST_F(WindCliTest, BlastStreaksTheSampleToTheLeft)
{
    const Pixels in = readImage(SAMPLE_IMAGE);
    const Pixels out = applied(SAMPLE_IMAGE, {"--method", "blast", "--seed", "3", "--quiet"});
    ASSERT_EQ(out.width, in.width);
    ASSERT_EQ(out.height, in.height);
    // Most of the photograph lies in solid streaks.
    EXPECT_LT(equalNeighbours(in), 0.2);
    EXPECT_GT(equalNeighbours(out), 0.5);
    // Every streak starts upwind, at its right end, with its own source
    // pixel; colours that merely happen to repeat aside.
    long streaks = 0, startedRight = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x + 1 < out.width; ++x)
            if (samePixel(out, x, out, x + 1, y) && (x + 2 == out.width || !samePixel(out, x + 1, out, x + 2, y))) {
                ++streaks;
                startedRight += samePixel(out, x + 1, in, x + 1, y);
            }
    EXPECT_GT(streaks, 1000);
    EXPECT_GT(static_cast<double>(startedRight), 0.95 * static_cast<double>(streaks));
}

// A black row with one white pixel, three times.
Pixels probe()
{
    Pixels p{80, 3, 3, std::vector<std::uint8_t>(80 * 3 * 3, 0)};
    for (int y = 0; y < 3; ++y)
        for (int b = 0; b < 3; ++b) p.at(40, y, b) = 255;
    return p;
}

TEST_F(WindCliTest, MethodAndDirectionClickThePanelsButtons)
{
    writeImage(dir / "probe.png", probe());
    // Column 40 is white; what the pixels around it become.
    const struct {
        std::vector<std::string> options;
        int at39, at41, at42;  // -1: 240..249, a fading streak
    } cases[] = {
        {{}, 255, 0, 0},  // wind, left: 38 fades
        {{"--direction", "right"}, 0, 255, -1},
        {{"--method", "blast", "--direction", "right"}, 0, 255, 255},
        {{"--method", "blast"}, 255, 0, 0},
        {{"--method", "wind", "--direction", "left"}, 255, 0, 0},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        auto options = c.options;
        options.insert(options.end(), {"--seed", "1", "--quiet"});
        const Pixels out = applied(dir / "probe.png", options);
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(out.at(40, y, 0), 255);
            EXPECT_EQ(out.at(39, y, 0), c.at39);
            EXPECT_EQ(out.at(41, y, 0), c.at41);
            if (c.at42 < 0) {
                EXPECT_GE(out.at(42, y, 0), 240);
                EXPECT_LE(out.at(42, y, 0), 249);
            } else {
                EXPECT_EQ(out.at(42, y, 0), c.at42);
            }
        }
    }
    // Stagger moves the white pixel away.
    const Pixels staggered = applied(dir / "probe.png", {"--method", "stagger", "--seed", "1", "--quiet"});
    for (int y = 0; y < 3; ++y) EXPECT_EQ(staggered.at(40, y, 0), 0);
}

TEST_F(WindCliTest, SameSeedGivesTheSameImage)
{
    for (const char* method : {"wind", "blast", "stagger"}) {
        SCOPED_TRACE(method);
        const Pixels first = applied(SAMPLE_IMAGE, {"--method", method, "--seed", "1234", "--quiet"});
        const Pixels again = applied(SAMPLE_IMAGE, {"--method", method, "--seed", "1234", "--quiet"});
        EXPECT_EQ(again.data, first.data);
        const Pixels other = applied(SAMPLE_IMAGE, {"--method", method, "--seed", "1235", "--quiet"});
        EXPECT_NE(other.data, first.data);
    }
}

// All 16 bits of the seed reach the generator: 1 and 32769 differ only in
// bit 15.
TEST_F(WindCliTest, SeedsDifferingOnlyInBit15GiveDifferentImages)
{
    for (const char* method : {"wind", "blast", "stagger"}) {
        SCOPED_TRACE(method);
        const Pixels one = applied(SAMPLE_IMAGE, {"--method", method, "--seed", "1", "--quiet"});
        const Pixels other = applied(SAMPLE_IMAGE, {"--method", method, "--seed", "32769", "--quiet"});
        EXPECT_NE(other.data, one.data);
    }
}

TEST_F(WindCliTest, PrintedSeedMakesTheRunAgain)
{
    const auto r = apply(SAMPLE_IMAGE, dir / "first.png", {"--method", "stagger"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.err.starts_with("seed ")) << r.err;
    const std::string seed = r.err.substr(5, r.err.find('\n') - 5);
    const Pixels again = applied(SAMPLE_IMAGE, {"--method", "stagger", "--seed", seed, "--quiet"});
    EXPECT_EQ(again.data, readImage(dir / "first.png").data);
}

TEST_F(WindCliTest, UnknownValuesAreUsageErrors)
{
    writeImage(dir / "probe.png", probe());
    for (const auto& options : {std::vector<std::string>{"--method", "gust"}, {"--direction", "up"}}) {
        SCOPED_TRACE(options[0]);
        const auto r = apply(dir / "probe.png", dir / "out.png", options);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(options[0]), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

}  // namespace
}  // namespace fxtest
