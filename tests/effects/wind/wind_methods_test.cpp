// The three Wind methods and their row frame, linked from fx_effect_wind and
// run against a recording host: the streak arithmetic, Blast's solid
// streaks, Stagger's shifts, the selection discipline and the failure paths.
// The generator is seeded here directly, so each streak's step is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_settings.h"
#include "effects/wind/wind_streaks.h"
#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"
#include "tests/effects/wind/wind_fixture.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

using Kind = ServiceCall::Kind;
using Method = INT (*)(FxContext*);

constexpr INT kLeft = IDC_DIRECTION_LEFT;
constexpr INT kRight = IDC_DIRECTION_RIGHT;
constexpr PixelFormat kFormats[] = {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb};

// A seed whose first draw r gives the wanted value of r mod 20 (a streak's
// step is (r mod 20 + 10) * 2, a row's shift r mod 20 + 10).
UINT seedForFirstDraw(int rMod20)
{
    for (UINT seed = 1;; ++seed) {
        FxSrand(seed);
        if (FxRand() % 20 == rMod20) return seed;
    }
}
UINT seedForStep(int step)
{
    return seedForFirstDraw(step / 2 - 10);
}
UINT seedForShift(int shift)
{
    return seedForFirstDraw(shift - 10);
}

// The fading of a white streak over black at step 20: 255 * (1000 - 20k) /
// 1000 truncated, for k = 0 to 49.
constexpr std::array<int, 50> kWhiteOverBlackStep20{255, 249, 244, 239, 234, 229, 224, 219, 214, 209, 204, 198, 193,
                                                    188, 183, 178, 173, 168, 163, 158, 153, 147, 142, 137, 132, 127,
                                                    122, 117, 112, 107, 102, 96,  91,  86,  81,  76,  71,  66,  61,
                                                    56,  51,  45,  40,  35,  30,  25,  20,  15,  10,  5};

// One method run: the host's start record is the active one, as after
// _FXSTART, and the run gets `record` (the start record unless a test gives
// another).
class WindRun {
public:
    explicit WindRun(Image source) : host(std::move(source)) {}

    INT run(Method method, INT direction, UINT seed, std::optional<Region> region = std::nullopt)
    {
        const Region r = region.value_or(whole());
        FxContext record = host.startRecord(0, r);
        return runWith(method, direction, seed, record, record);
    }
    INT runWith(Method method, INT direction, UINT seed, FxContext& active, FxContext& passed)
    {
        lpActiveContext = &active;
        nWindDirection = direction;
        FxSrand(seed);
        const INT result = method(&passed);
        lpActiveContext = nullptr;
        return result;
    }

    Region whole() const { return {0, 0, source().width() - 1, source().height() - 1}; }
    const Image& source() const { return host.images().source(); }
    const Image& result() const { return host.images().result(); }
    Native out(int x, int y = 0) const { return nativeAt(result(), x, y); }

    RecordingHost host;
};

struct MethodCase {
    const char* name;
    Method method;
};
constexpr MethodCase kMethods[] = {
    {"wind", WindMethodWind}, {"blast", WindMethodBlast}, {"stagger", WindMethodStagger}};

// ---- Wind ------------------------------------------------------------------

// One white pixel, then `blacks` black pixels in the scan direction.
Image whiteThenBlack(PixelFormat format, int blacks, INT direction)
{
    const int width = blacks + 1;
    const int white = direction == kRight ? 0 : width - 1;
    return makeImage(format, width, 1, [&](int x, int) { return greyLevel(format, x == white ? 255 : 0); });
}

TEST(WindMethodTest, WhiteStreakOverBlackFadesByTheStepInEveryFormat)
{
    for (INT direction : {kRight, kLeft})
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(formatName(format)) + (direction == kRight ? " right" : " left"));
            WindRun w(whiteThenBlack(format, 60, direction));
            ASSERT_EQ(w.run(WindMethodWind, direction, seedForStep(20)), 1);
            // Position i steps downwind of the white pixel.
            auto at = [&](int i) { return direction == kRight ? w.out(i) : w.out(60 - i); };
            EXPECT_EQ(at(0), greyLevel(format, 255));
            for (int k = 0; k < 50; ++k) EXPECT_EQ(at(1 + k), greyLevel(format, kWhiteOverBlackStep20[k])) << k;
            // The fifty-first black pixel starts a streak of its own, and so
            // does every black pixel after it.
            for (int i = 51; i <= 60; ++i) EXPECT_EQ(at(i), greyLevel(format, 0)) << i;
        }
}

TEST(WindMethodTest, TheStepIsWhatTheStreaksFirstPixelDrew)
{
    // Step 58: 255 * (1000 - 58k) / 1000 for k = 0 to 17, then black.
    WindRun w(whiteThenBlack(PixelFormat::Rgb, 30, kRight));
    ASSERT_EQ(w.run(WindMethodWind, kRight, seedForStep(58)), 1);
    const std::array<int, 18> faded{255, 240, 225, 210, 195, 181, 166, 151, 136, 121, 107, 92, 77, 62, 47, 33, 18, 3};
    for (int k = 0; k < 18; ++k) EXPECT_EQ(w.out(1 + k), greyLevel(PixelFormat::Rgb, faded[k])) << k;
    EXPECT_EQ(w.out(19), 0u);
}

TEST(WindMethodTest, DarkerPixelRightAfterTheStartIsTheHeldColourExactly)
{
    // (200, 100, 50) has lightness 125; (10, 220, 30) has 115.
    for (INT direction : {kRight, kLeft}) {
        SCOPED_TRACE(direction);
        const int start = direction == kRight ? 0 : 1;
        WindRun w(makeImage(PixelFormat::Rgb, 2, 1, [&](int x, int) { return x == start ? 0xC86432u : 0x0ADC1Eu; }));
        ASSERT_EQ(w.run(WindMethodWind, direction, seedForStep(40)), 1);
        EXPECT_EQ(w.out(0), 0xC86432u);
        EXPECT_EQ(w.out(1), 0xC86432u);
    }
}

TEST(WindMethodTest, PixelAsLightAsTheHeldOneStartsItsOwnStreak)
{
    // (200, 100, 50) and (100, 150, 100) both have lightness 125: the second
    // is written as it is and the black pixel after it takes its colour,
    // not the first one's.
    const Native colours[] = {0xC86432u, 0x649664u, 0x000000u};
    WindRun w(makeImage(PixelFormat::Rgb, 3, 1, [&](int x, int) { return colours[x]; }));
    ASSERT_EQ(w.run(WindMethodWind, kRight, seedForStep(20)), 1);
    EXPECT_EQ(w.out(0), 0xC86432u);
    EXPECT_EQ(w.out(1), 0x649664u);
    EXPECT_EQ(w.out(2), 0x649664u);
}

TEST(WindMethodTest, GreyImagesBlendTheGreyValues)
{
    // 250 then 50s at step 20: 250 * (1000 - 20k) / 1000 + 50 * 20k / 1000 is
    // 250 - 5k + k, both quotients exact.
    WindRun w(makeImage(PixelFormat::Grey, 60, 1, [](int x, int) { return x == 0 ? 250u : 50u; }));
    ASSERT_EQ(w.run(WindMethodWind, kRight, seedForStep(20)), 1);
    EXPECT_EQ(w.out(0), 250u);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(w.out(1 + k), static_cast<Native>(250 - 4 * k)) << k;
    for (int x = 51; x < 60; ++x) EXPECT_EQ(w.out(x), 50u) << x;
}

TEST(WindMethodTest, ColourChannelsBlendEachTowardThePixel)
{
    // Held (200, 100, 40), then (0, 80, 20) twice at step 20; the second is
    // at acc 20: 200 * 980 / 1000 + 0 = 196, 100 * 980 / 1000 + 80 * 20 / 1000
    // = 98 + 1, 40 * 980 / 1000 + 20 * 20 / 1000 = 39 + 0.
    const Native colours[] = {0xC86428u, 0x005014u, 0x005014u};
    WindRun w(makeImage(PixelFormat::Rgb, 3, 1, [&](int x, int) { return colours[x]; }));
    ASSERT_EQ(w.run(WindMethodWind, kRight, seedForStep(20)), 1);
    EXPECT_EQ(w.out(1), 0xC86428u);
    EXPECT_EQ(w.out(2), 0xC46327u);
}

// ---- Wind and Blast ------------------------------------------------------

TEST(WindMethodTest, FadeFactorsAreTheThousandthsExactlyForEveryChannelValue)
{
    // Both terms of every fade: v * a / 1000 with a = 2t, for every even a.
    int wrong = 0;
    for (INT t = 0; t < 500; ++t) {
        const DWORD factor = WindFadeFactor(t);
        for (DWORD v = 0; v < 256; ++v) wrong += (v * factor >> 16) != v * 2 * static_cast<DWORD>(t) / 1000;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(WindAndBlastTest, RowRisingInTheScanDirectionIsUnchanged)
{
    for (Method method : {WindMethodWind, WindMethodBlast})
        for (INT direction : {kRight, kLeft})
            for (PixelFormat format : kFormats) {
                SCOPED_TRACE(std::string(formatName(format)) + (direction == kRight ? " right" : " left"));
                // Steps of 8, so that every 15-bit level differs too.
                auto level = [&](int x) { return direction == kRight ? 8 * x : 8 * (31 - x); };
                WindRun w(makeImage(format, 32, 2, [&](int x, int) { return greyLevel(format, level(x)); }));
                ASSERT_EQ(w.run(method, direction, 1), 1);
                EXPECT_EQ(w.result(), w.source());
            }
}

TEST(WindAndBlastTest, EveryRowStartsAFreshStreak)
{
    // Row 0 ends in white, row 1 is black: no streak crosses the row end.
    for (Method method : {WindMethodWind, WindMethodBlast}) {
        WindRun w(makeImage(PixelFormat::Grey, 4, 2, [](int x, int y) { return y == 0 && x == 3 ? 255u : 0u; }));
        ASSERT_EQ(w.run(method, kRight, seedForStep(20)), 1);
        EXPECT_EQ(w.result(), w.source());
    }
}

// ---- Blast ---------------------------------------------------------------

TEST(BlastMethodTest, WhitePixelBlastsFiftyWhitePixelsAtStep20)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        WindRun w(whiteThenBlack(format, 60, kRight));
        ASSERT_EQ(w.run(WindMethodBlast, kRight, seedForStep(20)), 1);
        for (int x = 0; x <= 50; ++x) EXPECT_EQ(w.out(x), greyLevel(format, 255)) << x;
        for (int x = 51; x <= 60; ++x) EXPECT_EQ(w.out(x), greyLevel(format, 0)) << x;
    }
}

TEST(BlastMethodTest, SameRowBlownLeftIsUnchanged)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        WindRun w(whiteThenBlack(format, 60, kRight));
        ASSERT_EQ(w.run(WindMethodBlast, kLeft, seedForStep(20)), 1);
        EXPECT_EQ(w.result(), w.source());
    }
}

TEST(BlastMethodTest, OneBelowTheHeldLightnessTakesTheHeldColourExactly)
{
    struct Case {
        PixelFormat format;
        Native held, below;  // lightness one apart
    };
    const Case cases[] = {
        // 125 and 124.
        {PixelFormat::Grey, 125, 124},
        // Fields (16, 8, 24) read (128, 64, 192): 128; (31, 0, 10) read
        // (255, 0, 80): 127.
        {PixelFormat::Rgb555, 16u | (8u << 5) | (24u << 10), 31u | (10u << 10)},
        // (200, 100, 50): 125; (150, 98, 110): 124.
        {PixelFormat::Rgb, 0xC86432u, 0x96626Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatName(c.format));
        WindRun w(makeImage(c.format, 3, 1, [&](int x, int) { return x == 0 ? c.held : c.below; }));
        ASSERT_EQ(w.run(WindMethodBlast, kRight, seedForStep(20)), 1);
        EXPECT_EQ(w.out(1), c.held);
        EXPECT_EQ(w.out(2), c.held);
    }
}

// ---- Wind and Blast against a plain model ---------------------------------

// The streak row by row and pixel by pixel as the effect describes it: each
// pixel read as three channels, a draw at each streak's start, the blend in
// 32-bit arithmetic. The result image and the generator's state after it.
std::pair<Image, DWORD> modelStreaks(const Image& source, const Region& region, INT direction, bool blend, UINT seed)
{
    Image result = source;
    const INT bpp = static_cast<INT>(source.bytesPerPixel());
    FxSrand(seed);
    for (int y = region.top; y <= region.bottom; ++y) {
        bool restart = true;
        std::array<int, 3> held{};
        int heldLight = 0, acc = 0, step = 0;
        for (int n = 0; n <= region.right - region.left; ++n) {
            const int x = direction == kRight ? region.left + n : region.right - n;
            BYTE p[3];
            ReadPixelChannels(source.pixel(x, y), bpp, p);
            const int light = (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2;
            std::array<int, 3> out{p[0], p[1], p[2]};
            if (!restart && light < heldLight) {
                for (int k = 0; k < 3; ++k)
                    out[k] = blend ? std::min(255, held[k] * (1000 - acc) / 1000 + p[k] * acc / 1000) : held[k];
                acc += step;
                restart = acc >= 1000;
            } else {
                restart = false;
                heldLight = light;
                held = out;
                acc = 0;
                step = (FxRand() % 20 + 10) * 2;
            }
            StorePixelChannels(result.pixel(x, y), bpp, static_cast<BYTE>(out[0]), static_cast<BYTE>(out[1]),
                               static_cast<BYTE>(out[2]));
        }
    }
    return {std::move(result), dwRandomNext};
}

// Rows of four kinds, each wider than the pixels the effect works on at a
// time: noise (streaks of a few pixels), a ramp falling in the scan direction
// (every streak runs until it is spent), one flat colour (every pixel starts
// a streak of its own) and teeth of 1 to 60 pixels, each a light pixel first
// in the scan order and darker noise after it (streaks that end at a lighter
// pixel after any count, spent or not).
Image streakTestImage(PixelFormat format, int width, int height, INT direction)
{
    DWORD state = 99;
    int toothLength = 0, toothLeft = 0;
    return makeImage(format, width, height, [&](int x, int y) {
        state = state * 1103515245u + 12345u;
        const Native noise = state >> 8;
        const int fall = direction == kRight ? x : width - 1 - x;
        switch (y % 4) {
        case 0:
            return format == PixelFormat::Grey     ? noise & 0xFF
                   : format == PixelFormat::Rgb555 ? noise & 0xFFFF
                                                   : noise & 0xFFFFFF;
        case 1: return greyLevel(format, 255 - fall % 256);
        case 2: return greyLevel(format, 77);
        default: {
            // makeImage visits a row from the left: a tooth's first pixel in
            // the scan order is its leftmost blowing right, else its rightmost.
            if (toothLeft == 0) toothLeft = toothLength = 1 + static_cast<int>((state >> 16) % 60);
            const bool first = direction == kRight ? toothLeft == toothLength : toothLeft == 1;
            --toothLeft;
            return greyLevel(format, first ? 200 : 40 + static_cast<int>(noise % 120));
        }
        }
    });
}

TEST(WindAndBlastTest, EveryPixelAndTheGeneratorAsTheModelHasThem)
{
    struct Case {
        int width;
        Region region;
    };
    // Rows of one pixel, of a few, and across several runs of the effect's
    // work, whole and from an odd first column.
    const Case cases[] = {{1, {0, 0, 0, 7}}, {7, {0, 0, 6, 7}}, {2100, {0, 0, 2099, 7}}, {2100, {3, 1, 2050, 7}}};
    for (const Case& c : cases)
        for (bool blend : {true, false})
            for (INT direction : {kRight, kLeft})
                for (PixelFormat format : kFormats) {
                    SCOPED_TRACE(std::string(blend ? "wind " : "blast ") + formatName(format) +
                                 (direction == kRight ? " right " : " left ") + std::to_string(c.width) + " from " +
                                 std::to_string(c.region.left));
                    const Image source = streakTestImage(format, c.width, 8, direction);
                    WindRun w(source);
                    ASSERT_EQ(w.run(blend ? WindMethodWind : WindMethodBlast, direction, 4242, c.region), 1);
                    const DWORD after = dwRandomNext;
                    const auto [expected, expectedAfter] = modelStreaks(source, c.region, direction, blend, 4242);
                    EXPECT_EQ(w.result(), expected);
                    EXPECT_EQ(after, expectedAfter) << "the draws are one a streak";
                }
}

// ---- Stagger -------------------------------------------------------------

// The shift that maps the source row onto the result row (output x shows
// source x + s, limited to the region), or nullopt when none does.
std::optional<int> shiftOf(const WindRun& w, int y, Native mask)
{
    const int width = w.source().width();
    for (int s = -40; s <= 40; ++s) {
        bool all = true;
        for (int x = 0; x < width && all; ++x) {
            const int sx = std::min(std::max(x + s, 0), width - 1);
            all = w.out(x, y) == (nativeAt(w.source(), sx, y) & mask);
        }
        if (all) return s;
    }
    return std::nullopt;
}

TEST(StaggerMethodTest, EveryRowShiftsByTenToTwentyNineDownwind)
{
    for (INT direction : {kLeft, kRight})
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(formatName(format)) + (direction == kRight ? " right" : " left"));
            // Distinct pixels along each row; the 15-bit ones with bit 15 set,
            // which the result must not carry.
            const Native mask = format == PixelFormat::Rgb555 ? 0x7FFFu : 0xFFFFFFu;
            WindRun w(makeImage(format, 40, 12, [&](int x, int y) {
                if (format == PixelFormat::Grey) return static_cast<Native>(5 * x + y);
                if (format == PixelFormat::Rgb555) return 0x8000u | static_cast<Native>(x | (y << 10));
                return static_cast<Native>((x << 8) | y);
            }));
            const UINT seed = 77;
            ASSERT_EQ(w.run(WindMethodStagger, direction, seed), 1);
            // One draw per row, in row order: the shift is r mod 20 + 10.
            FxSrand(seed);
            for (int y = 0; y < 12; ++y) {
                SCOPED_TRACE(y);
                const int expected = FxRand() % 20 + 10;
                const auto s = shiftOf(w, y, mask);
                ASSERT_TRUE(s.has_value());
                EXPECT_EQ(*s, direction == kLeft ? expected : -expected);
                EXPECT_GE(std::abs(*s), 10);
                EXPECT_LE(std::abs(*s), 29);
            }
        }
}

TEST(StaggerMethodTest, RegionNarrowerThanTheShiftShowsTheUpwindEdgePixel)
{
    // A region of 8 columns (4 to 11) of a 16-pixel row, shift 12.
    for (INT direction : {kLeft, kRight}) {
        SCOPED_TRACE(direction);
        WindRun w(makeImage(PixelFormat::Rgb, 16, 1, [](int x, int) { return static_cast<Native>(0x010203 * x); }));
        ASSERT_EQ(w.run(WindMethodStagger, direction, seedForShift(12), Region{4, 0, 11, 0}), 1);
        const Native edge = direction == kLeft ? 0x010203u * 11 : 0x010203u * 4;
        for (int x = 4; x <= 11; ++x) EXPECT_EQ(w.out(x), edge) << x;
        for (int x : {0, 3, 12, 15}) EXPECT_EQ(w.out(x), nativeAt(w.source(), x, 0)) << "outside the region";
    }
}

TEST(StaggerMethodTest, ShiftNearTheLastColumnRepeatsTheRightEdge)
{
    // Columns 32700 to 32767: the source columns lie beyond 32767 for the
    // last shift columns and must be limited to the right edge.
    WindRun w(makeImage(PixelFormat::Grey, 32768, 1, [](int x, int) { return x == 32767 ? 200u : 100u; }));
    ASSERT_EQ(w.run(WindMethodStagger, kLeft, seedForShift(20), Region{32700, 0, 32767, 0}), 1);
    for (int x = 32700; x < 32747; ++x) EXPECT_EQ(w.out(x), 100u) << x;
    for (int x = 32747; x <= 32767; ++x) EXPECT_EQ(w.out(x), 200u) << x;
}

TEST(WindDirectionTest, AnyValueButRightBlowsLeft)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        auto blown = [&](INT direction) {
            WindRun w(makeImage(PixelFormat::Rgb, 80, 2, [](int x, int y) { return x == 40 + y ? 0xFFFFFFu : 0u; }));
            EXPECT_EQ(w.run(m.method, direction, 5), 1);
            return w.result();
        };
        const Image left = blown(kLeft);
        EXPECT_NE(left, blown(kRight));
        EXPECT_EQ(blown(0), left);
    }
}

// ---- The row frame -------------------------------------------------------

TEST(WindFrameTest, CallsInOrderWithTheSelectionRestored)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Rgb, 6, 4, [](int x, int y) { return static_cast<Native>(x * 40 + y); }));
        w.host.images().selectImage(7);  // whatever the host had selected
        const Region region{1, 1, 4, 3};
        ASSERT_EQ(w.run(m.method, kLeft, 1, region), 1);
        const int source = static_cast<int>(ImageHost::kSourceImage),
                  result = static_cast<int>(ImageHost::kResultImage);
        std::vector<ServiceCall> expected{
            {Kind::SelectImage, false, 0}, {Kind::SelectImage, false, source}, {Kind::GetPixels, false, 0, 1, 1, 0}};
        for (int row = 0; row < 3; ++row) {
            expected.push_back({Kind::Progress, false, row, 3, 1});
            expected.push_back({Kind::SelectImage, false, source});
            // Each row after the first is fetched once; the top row is held
            // from the start.
            if (row > 0) expected.push_back({Kind::GetPixels, false, 0, 1, 1 + row, 0});
            expected.push_back({Kind::SelectImage, false, result});
            expected.push_back({Kind::PutRow, false, 1, 1 + row, 4, 4});
        }
        expected.push_back({Kind::SelectImage, false, 7});
        EXPECT_EQ(w.host.calls(), expected);
        EXPECT_EQ(w.host.images().selected(), 7u);
    }
}

// The cache's statistics after a whole run: each method reads every pixel
// of a row once, so a run makes one call a pixel; every row but the top one
// (held from the start) misses once, also a row the host gives no pixels for.
TEST(WindFrameTest, CacheCountsOneCallAPixelAndOneMissARowBelowTheTop)
{
    struct Case {
        const char* what;
        Region region;
        std::set<int> nullRows;
        DWORD calls, misses;
    };
    const Case cases[] = {
        {"10 x 3 inside the image", {3, 2, 12, 4}, {}, 30, 2},
        {"one row", {0, 5, 15, 5}, {}, 16, 0},
        {"one column", {7, 0, 7, 6}, {}, 7, 6},
        // The row without pixels: its first read only, then no method reads.
        {"a row without pixels", {3, 2, 12, 4}, {3}, 21, 2},
    };
    for (const MethodCase& m : kMethods)
        for (PixelFormat format : kFormats)
            for (INT direction : {kLeft, kRight})
                for (const Case& c : cases) {
                    SCOPED_TRACE(std::string(m.name) + " " + formatName(format) +
                                 (direction == kRight ? " right " : " left ") + c.what);
                    WindRun w(
                        makeImage(format, 16, 7, [](int x, int y) { return static_cast<Native>(x * 13 + y * 7); }));
                    w.host.nullRows = c.nullRows;
                    ASSERT_EQ(w.run(m.method, direction, 1, c.region), 1);
                    EXPECT_EQ(dwCacheCalls, c.calls);
                    EXPECT_EQ(dwCacheMisses, c.misses);
                    // Each miss asked the host once, after the top row's fetch.
                    const auto fetches =
                        std::count_if(w.host.calls().begin(), w.host.calls().end(),
                                      [](const ServiceCall& call) { return call.kind == Kind::GetPixels; });
                    EXPECT_EQ(fetches, static_cast<long>(c.misses) + 1);
                }
}

TEST(WindFrameTest, CancelBeforeTheFirstRowStoresNothing)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(whiteThenBlack(PixelFormat::Rgb, 30, kLeft));
        w.host.images().selectImage(7);
        w.host.cancelAtProgress = 1;
        EXPECT_EQ(w.run(m.method, kLeft, 1), 0);
        EXPECT_EQ(w.result(), w.source());
        for (const ServiceCall& call : w.host.calls()) EXPECT_NE(call.kind, Kind::PutRow);
        EXPECT_EQ(w.host.calls().back(), (ServiceCall{Kind::SelectImage, false, 7}));
        EXPECT_EQ(w.host.images().selected(), 7u);
    }
}

TEST(WindFrameTest, CancelLaterKeepsTheRowsStoredBefore)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Grey, 40, 3, [](int x, int) { return x == 39 ? 255u : 0u; }));
        w.host.cancelAtProgress = 2;
        EXPECT_EQ(w.run(m.method, kLeft, seedForStep(20)), 0);
        // Row 0 was stored (the white pixel moved or streaked left); rows 1
        // and 2 were not.
        EXPECT_NE(w.out(38, 0), 0u);
        for (int y : {1, 2})
            for (int x = 0; x < 40; ++x) EXPECT_EQ(w.out(x, y), nativeAt(w.source(), x, y));
    }
}

TEST(WindFrameTest, RefusedRowStopsWithZeroAndTheSelectionRestored)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Rgb, 5, 4, [](int x, int y) { return static_cast<Native>(x + 10 * y); }));
        w.host.images().selectImage(7);
        w.host.refusePutRow = 2;
        EXPECT_EQ(w.run(m.method, kRight, 1), 0);
        int progress = 0, rows = 0;
        for (const ServiceCall& call : w.host.calls()) {
            progress += call.kind == Kind::Progress;
            rows += call.kind == Kind::PutRow;
        }
        EXPECT_EQ(progress, 2) << "no row after the refused one";
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(w.host.calls().back(), (ServiceCall{Kind::SelectImage, false, 7}));
    }
}

TEST(WindFrameTest, RowTheHostGivesNoPixelsForIsNotStored)
{
    // Without its source the row buffer would still hold the row before.
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Rgb, 40, 3, [](int x, int y) { return x == 39 || y == 1 ? 0xFFFFFFu : 0u; }));
        w.host.nullRows = {1};
        ASSERT_EQ(w.run(m.method, kLeft, seedForStep(20)), 1);
        for (int x = 0; x < 40; ++x) EXPECT_EQ(w.out(x, 1), 0xFFFFFFu) << x;
        int stored = 0;
        for (const ServiceCall& call : w.host.calls())
            if (call.kind == Kind::PutRow) {
                EXPECT_NE(call.b, 1);
                ++stored;
            }
        EXPECT_EQ(stored, 2);
        EXPECT_NE(w.out(38, 2), 0u) << "the row after it is processed";
    }
}

TEST(WindFrameTest, RegionFromThePassedRecordServicesThroughTheActiveOne)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Grey, 40, 4, [](int x, int) { return static_cast<Native>(x * 6); }));
        FxContext active = w.host.startRecord(0, Region{0, 0, 39, 3});
        FxContext passed = w.host.processRecord(0, Region{0, 2, 39, 2});
        ASSERT_EQ(w.runWith(m.method, kLeft, 1, active, passed), 1);
        ASSERT_FALSE(w.host.calls().empty());
        for (const ServiceCall& call : w.host.calls()) {
            EXPECT_FALSE(call.viaProcessRecord);
            if (call.kind == Kind::PutRow) {
                EXPECT_EQ(call.b, 2);
            }
            if (call.kind == Kind::Progress) {
                EXPECT_EQ(call.b, 1) << "one row";
            }
        }
    }
}

TEST(WindFrameTest, RegionEndingAtTheLastRowAndColumnEnds)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        {
            WindRun rows(makeImage(PixelFormat::Grey, 1, 32768, [](int, int) { return 9u; }));
            EXPECT_EQ(rows.run(m.method, kRight, 1, Region{0, 32766, 0, 32767}), 1);
            EXPECT_EQ(rows.host.calls().at(rows.host.calls().size() - 2),
                      (ServiceCall{Kind::PutRow, false, 0, 32767, 1, 1}));
        }
        // One host at a time: each binds the same service slot.
        WindRun columns(makeImage(PixelFormat::Grey, 32768, 1, [](int, int) { return 9u; }));
        EXPECT_EQ(columns.run(m.method, kRight, 1, Region{32760, 0, 32767, 0}), 1);
        EXPECT_EQ(columns.host.calls().at(columns.host.calls().size() - 2),
                  (ServiceCall{Kind::PutRow, false, 32760, 0, 8, 8}));
    }
}

TEST(WindFrameTest, EmptyRegionOnlySelectsAndRestores)
{
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        WindRun w(makeImage(PixelFormat::Rgb, 3, 3, [](int, int) { return 0u; }));
        EXPECT_EQ(w.run(m.method, kLeft, 1, Region{0, 2, 2, 1}), 1);
        const std::vector<ServiceCall> expected{{Kind::SelectImage, false, 0},
                                                {Kind::SelectImage, false, static_cast<int>(ImageHost::kSourceImage)},
                                                {Kind::SelectImage, false, 0}};
        EXPECT_EQ(w.host.calls(), expected);
    }
}

}  // namespace
}  // namespace fx::testing
