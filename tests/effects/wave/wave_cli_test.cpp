// fx apply wave end to end: the real binary on small image files made here
// and on the sample photograph. Expected pixels come from the wave tables
// written out and the clamping rule, never from an fx run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/effects/wave/wave_tables.h"
#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

// An offset by phase: (y - top) mod 50 moves a row sideways, (x - left) mod
// 50 moves a column up or down.
using OffsetOf = std::function<int(int phase)>;
// Stands in for the axis a setting leaves alone, since expectedWave always takes one offset
// function per axis.
const OffsetOf kNone = [](int) { return 0; };

OffsetOf fromTable(const std::array<INT, 50>& table)
{
    // The table is captured by reference, so the array passed in must outlive the returned
    // function; a temporary one would dangle.
    return [&table](int phase) { return table[static_cast<std::size_t>(phase)]; };
}

OffsetOf square(int amplitude)
{
    // The halving drops the remainder, so 7 gives 3 and 1 gives 0, no movement. Phases 0 to 11 and
    // 38 to 49 read backwards, the 26 phases from 12 to 37 forwards.
    return [amplitude](int phase) { return phase < 12 || phase >= 38 ? -(amplitude / 2) : amplitude / 2; };
}

struct Rect {
    int left, top, right, bottom;  // inclusive
};

// Takes a sample to five bits and back: 200 stays 200, 30 becomes 24, 247 becomes 240. The top
// level is widened to 255 rather than 248, so full white survives.
std::uint8_t through555(std::uint8_t c)
{
    const int v = c >> 3;
    return static_cast<std::uint8_t>(v == 31 ? 255 : v * 8);
}

// Inside the region, each pixel shows the input pixel at the displaced
// position, clamped to the region; every sample goes through `convert`.
Pixels expectedWave(const Pixels& in, const Rect& r, const OffsetOf& rowOffset, const OffsetOf& columnOffset,
                    std::uint8_t (*convert)(std::uint8_t) = nullptr)
{
    // Starting from the input makes every pixel outside the region count as expected unchanged.
    Pixels out = in;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            // The row's offset depends on y alone and the column's on x alone. Clamping is to the
            // region, not the image: with left 7 and an offset of -25, x = 10 gives -15 and reads
            // column 7, although columns 0 to 6 exist.
            const int sx = std::clamp(x + rowOffset((y - r.top) % 50), r.left, r.right);
            const int sy = std::clamp(y + columnOffset((x - r.left) % 50), r.top, r.bottom);
            for (int b = 0; b < in.bands; ++b) out.at(x, y, b) = in.at(sx, sy, b);
        }
    // The conversion covers the whole image, pixels outside the region included, as the output
    // format applies to them too.
    if (convert)
        for (auto& v : out.data) v = convert(v);
    return out;
}

void expectPixels(const Pixels& out, const Pixels& want)
{
    // The sizes must match before the loops index both images by the wanted dimensions. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(out.width, want.width);
    ASSERT_EQ(out.height, want.height);
    ASSERT_EQ(out.bands, want.bands);
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            for (int b = 0; b < want.bands; ++b)
                if (out.at(x, y, b) != want.at(x, y, b) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " band " << b << ": " << int(out.at(x, y, b))
                                  << ", expected " << int(want.at(x, y, b));
    EXPECT_EQ(wrong, 0);
}

class WaveApplyTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so files left by one test are not in
    // another's folder object.
    TempFolder dir;

    RunResult apply(const std::string& input, const std::string& output, std::vector<std::string> options = {})
    {
        std::vector<std::string> args{"apply", "wave", input, "-o", output, "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args);
    }
};

TEST_F(WaveApplyTest, DefaultsMoveEveryRowSidewaysBySmoothOffsets)
{
    const auto in = pattern(70, 60, 3);
    writeImage(dir / "in.png", in);
    const auto r = apply(dir / "in.png", dir / "out.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectPixels(readImage(dir / "out.png"), expectedWave(in, {0, 0, 69, 59}, fromTable(wave_test::kSmooth50), kNone));
}

TEST_F(WaveApplyTest, DirectionShapeAndAmplitudeWorkThePanel)
{
    struct Case {
        std::vector<std::string> options;
        OffsetOf rowOffset, columnOffset;
    };
    // Direction names the wave, not the movement: vertical shifts rows sideways, horizontal shifts
    // columns up or down. Options left out fall back to vertical, smooth and 50, and the fourth
    // case gives them in another order.
    const Case cases[] = {
        {{"--direction", "horizontal", "--shape", "square", "--amplitude", "30"}, kNone, square(30)},
        {{"--shape", "square", "--amplitude", "7"}, fromTable(wave_test::kSquare7), kNone},
        {{"--direction", "vertical", "--shape", "triangular", "--amplitude", "100"},
         fromTable(wave_test::kTriangular100),
         kNone},
        {{"--amplitude", "50", "--shape", "triangular", "--direction", "horizontal"},
         kNone,
         fromTable(wave_test::kTriangular50)},
        {{"--direction", "horizontal", "--shape", "smooth"}, kNone, fromTable(wave_test::kSmooth50)},
        {{"--amplitude", "1", "--direction", "horizontal"}, kNone, kNone},
    };
    // Both sides are longer than the period of 50, so the offsets have to repeat along either
    // axis.
    const auto in = pattern(120, 75, 3);
    writeImage(dir / "in.png", in);
    for (const Case& c : cases) {
        std::string label;
        for (const auto& o : c.options) label += o + " ";
        SCOPED_TRACE(label);
        const auto r = apply(dir / "in.png", dir / "out.png", c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectPixels(readImage(dir / "out.png"), expectedWave(in, {0, 0, 119, 74}, c.rowOffset, c.columnOffset));
    }
}

TEST_F(WaveApplyTest, RegionMeasuresThePhaseFromItsCornerAndLeavesTheRestAlone)
{
    const auto in = pattern(80, 70, 3);
    writeImage(dir / "in.png", in);
    // The region reads as width x height + left + top, so the inclusive corners are 7,5 and 56,64.
    // Row 5 therefore has phase 0 and row 17 is the first to read 25 pixels to the right.
    const auto r = apply(dir / "in.png", dir / "out.png", {"--region", "50x60+7+5", "--shape", "square"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectPixels(readImage(dir / "out.png"), expectedWave(in, {7, 5, 56, 64}, square(50), kNone));
}

TEST_F(WaveApplyTest, FormatsKeepTheirValues)
{
    // 15-bit: the shifted pixels, reduced to five bits per channel.
    const auto in = pattern(60, 55, 3);
    writeImage(dir / "in.png", in);
    auto r =
        apply(dir / "in.png", dir / "out555.png", {"--format", "rgb555", "--shape", "square", "--amplitude", "20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectPixels(readImage(dir / "out555.png"), expectedWave(in, {0, 0, 59, 54}, square(20), kNone, through555));

    // A one-channel input stays one channel.
    const auto grey = pattern(60, 55, 1);
    writeImage(dir / "grey.png", grey);
    r = apply(dir / "grey.png", dir / "outgrey.png", {"--direction", "horizontal"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectPixels(readImage(dir / "outgrey.png"),
                 expectedWave(grey, {0, 0, 59, 54}, kNone, fromTable(wave_test::kSmooth50)));

    // Colour in the grey format: (max + min) / 2 of (10, 200, 30) is 105.
    Pixels green{9, 7, 3, {}};
    for (int i = 0; i < 9 * 7; ++i) green.data.insert(green.data.end(), {10, 200, 30});
    writeImage(dir / "green.png", green);
    r = apply(dir / "green.png", dir / "outgreen.png", {"--format", "grey"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readImage(dir / "outgreen.png");
    ASSERT_EQ(out.bands, 1);
    // With every input pixel alike, displacement cannot alter the picture, so this checks the grey
    // conversion alone.
    EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](std::uint8_t v) { return v == 105; }));
}

TEST_F(WaveApplyTest, BadValuesAreUsageErrorsAndWriteNothing)
{
    writeImage(dir / "in.png", pattern(8, 8, 3));
    // 0 and 101 lie just outside the accepted amplitudes, 1 to 100.
    const std::vector<std::string> bad[] = {
        {"--amplitude", "0"},     {"--amplitude", "101"}, {"--amplitude", "-5"},
        {"--amplitude", "fifty"}, {"--shape", "round"},   {"--direction", "diagonal"},
    };
    for (const auto& options : bad) {
        SCOPED_TRACE(options[0] + " " + options[1]);
        const auto r = apply(dir / "in.png", dir / "out.png", options);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.err.starts_with("fx: usage: ")) << r.err;
        // One newline means the whole complaint is a single line, which must also name the
        // offending option.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(options[0]), std::string::npos) << r.err;
        // The input is still the only file, so a rejected value leaves no output behind, not even
        // an empty one.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.png"});
    }
}

TEST_F(WaveApplyTest, SamplePhotographRipples)
{
    const auto in = readImage(SAMPLE_IMAGE);
    ASSERT_GT(in.width, 60);
    ASSERT_GT(in.height, 60);
    auto r = apply(SAMPLE_IMAGE, dir / "ripple.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readImage(dir / "ripple.png");
    const Rect all{0, 0, in.width - 1, in.height - 1};
    expectPixels(out, expectedWave(in, all, fromTable(wave_test::kSmooth50), kNone));
    // The top row stays; the next one shows the photograph six pixels further right.
    EXPECT_TRUE(std::equal(out.data.begin(), out.data.begin() + in.width * in.bands, in.data.begin()));
    EXPECT_EQ(out.at(100, 1, 0), in.at(106, 1, 0));
    // Guards against a comparison that would pass with no movement at all.
    EXPECT_NE(out.data, in.data);

    r = apply(SAMPLE_IMAGE, dir / "columns.png",
              {"--direction", "horizontal", "--shape", "square", "--amplitude", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Amplitude 40 moves columns by 20 rows: column 0 reads upwards, so its rows 0 to 20 all show
    // row 0.
    expectPixels(readImage(dir / "columns.png"), expectedWave(in, all, kNone, square(40)));
}

}  // namespace
}  // namespace fxtest
