// Stucco's relief and shading: the tables and the per-pixel rules on their
// own, then whole passes with the cracks turned off (depth 0) so that every
// pixel's expected value follows from the rules alone.
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "effects/stucco/stucco_cracks.h"
#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_shading.h"
#include "framework/pixels/source_cache.h"
#include "tests/effects/stucco/stucco_fixture.h"

namespace fx::testing {
namespace {

using Colour = std::array<BYTE, 3>;

TEST(StuccoTables, LiftFactorIsTheLargestPercentKeepingTheComponentBelow255)
{
    BuildLiftFactor();
    struct Range {
        int first, last, factor;
    };
    const Range ranges[] = {{0, 197, 129},   {198, 199, 128}, {200, 200, 127}, {201, 202, 126}, {210, 210, 121},
                            {230, 230, 110}, {245, 245, 104}, {250, 252, 101}, {253, 254, 100}, {255, 255, 99}};
    for (const Range& r : ranges)
        for (int i = r.first; i <= r.last; ++i) EXPECT_EQ(LiftFactor[i], r.factor) << i;
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(i * LiftFactor[i] / 100, 254) << i;
        if (LiftFactor[i] < 129) {
            EXPECT_GE(i * (LiftFactor[i] + 1) / 100, 255) << i;
        }
    }
}

TEST(StuccoTables, CrackDivisorByBrightness)
{
    const int expected[11] = {25, 24, 22, 21, 20, 18, 16, 14, 13, 12, 11};
    for (int b = 0; b <= 10; ++b) EXPECT_EQ(CrackDivisor[b], expected[b]) << b;
}

TEST(StuccoTables, ApplyKernelSumsAndClamps)
{
    struct Case {
        std::array<INT, 9> lightness;
        int down, up, right, left;
    };
    const Case cases[] = {
        {{0, 0, 0, 7, 7, 7, 100, 100, 100}, 255, 0, 0, 0},  // 300 and -300, clamped
        {{10, 20, 30, 10, 20, 30, 10, 20, 30}, 0, 0, 60, 0},
        {{50, 0, 0, 50, 60, 0, 101, 40, 0}, 91, 0, 0, 201},
        {{255, 255, 255, 255, 255, 255, 255, 255, 255}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::copy(c.lightness.begin(), c.lightness.end(), anLightness);
        EXPECT_EQ(ApplyKernel(GRAD_DOWN), c.down);
        EXPECT_EQ(ApplyKernel(GRAD_UP), c.up);
        EXPECT_EQ(ApplyKernel(GRAD_RIGHT), c.right);
        EXPECT_EQ(ApplyKernel(GRAD_LEFT), c.left);
    }
}

TEST(StuccoTables, ShadeByPlaneByPlaneValue)
{
    BuildLiftFactor();
    struct Case {
        BYTE plane;
        LONG divisor;
        Colour in, out;
    };
    const Case cases[] = {
        {127, 25, {10, 250, 249}, {16, 255, 255}},    // untouched: + 6, at most 255
        {64, 25, {100, 255, 3}, {40, 102, 1}},        // a crack keeps 10/25
        {64, 11, {100, 255, 3}, {90, 231, 2}},        // ... or 10/11
        {255, 25, {100, 150, 200}, {127, 190, 254}},  // lifted by LiftFactor[200] = 127 %
        {0, 25, {10, 100, 250}, {1, 94, 250}},        // sunk: 255 - 104 % of (245, 155, 5)
        {128, 25, {10, 100, 250}, {10, 100, 250}},    // any other value: unchanged
        {1, 25, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plane));
        Colour colour = c.in;
        ShadeByPlane(colour.data(), c.plane, c.divisor);
        EXPECT_EQ(colour, c.out);
    }
}

int plus6(int c)
{
    return std::min(c + 6, 255);
}
int expand5(int v)
{
    return v == 31 ? 255 : 8 * v;
}

class ShadingPassTest : public StuccoHostTest {
protected:
    // Depth 0: no crack, so the plane holds 127 everywhere.
    static constexpr StuccoSettings kNoCracks{.depth = 0};

    // Every pixel of the region whose expectation is "source + 6", in the
    // image's own format; `skip` names pixels left to other checks.
    void expectBrightenedBy6(const std::vector<std::pair<int, int>>& skip = {}) const
    {
        const int bpp = source().bytesPerPixel();
        for (int y = region.top; y <= region.bottom; ++y)
            for (int x = region.left; x <= region.right; ++x) {
                if (std::find(skip.begin(), skip.end(), std::pair{x, y}) != skip.end()) continue;
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                const BYTE* in = source().pixel(x, y);
                const BYTE* out = result().pixel(x, y);
                if (bpp == 2) {
                    const int w = in[0] | (in[1] << 8);
                    int want = 0;
                    for (int k = 0; k < 3; ++k) want |= (plus6(expand5((w >> (5 * k)) & 31)) >> 3) << (5 * k);
                    EXPECT_EQ(out[0] | (out[1] << 8), want);
                } else {
                    for (int k = 0; k < bpp; ++k) EXPECT_EQ(out[k], plus6(in[k])) << k;
                }
            }
    }
    // Outside the region the result is the source.
    void expectOutsideUntouched() const
    {
        for (int y = 0; y < source().height(); ++y)
            for (int x = 0; x < source().width(); ++x)
                if (x < region.left || x > region.right || y < region.top || y > region.bottom) {
                    EXPECT_TRUE(std::equal(source().pixel(x, y), source().pixel(x, y) + source().bytesPerPixel(),
                                           result().pixel(x, y)))
                        << x << "," << y;
                }
    }
};

// Gentle ramps: every response stays far below the thresholds.
Image ramps(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = image.pixel(x, y);
            const int c0 = 40 + 3 * x + y, c1 = 200 + x + 2 * y, c2 = 250 - x;
            if (format == PixelFormat::Rgb) {
                p[0] = static_cast<BYTE>(c0), p[1] = static_cast<BYTE>(c1), p[2] = static_cast<BYTE>(c2);
            } else if (format == PixelFormat::Grey) {
                p[0] = static_cast<BYTE>(100 + x + 2 * y);
            } else {
                const int w = (c0 >> 3) | ((c1 >> 3) << 5) | ((c2 >> 3) << 10);
                p[0] = static_cast<BYTE>(w & 0xFF), p[1] = static_cast<BYTE>(w >> 8);
            }
        }
    return image;
}

TEST_F(ShadingPassTest, WithoutCracksEveryPixelIsTheSourcePlus6InEveryFormat)
{
    // In the 15-bit format the plane's 127 sits in the low byte of each word.
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        open(ramps(9, 8, format), Region{1, 1, 7, 6});
        ASSERT_EQ(process(kNoCracks), 1);
        expectBrightenedBy6();
        expectOutsideUntouched();
        EXPECT_EQ(host->images().selected(), 0u);
    }
}

// Strong edges everywhere: a checkerboard of 2 x 2 black and white blocks
// (single pixels would balance every kernel out).
Image checkerboard(int width, int height)
{
    Image image(width, height, PixelFormat::Rgb);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::fill_n(image.pixel(x, y), 3, static_cast<BYTE>((x / 2 + y / 2) % 2 ? 255 : 0));
    return image;
}

TEST_F(ShadingPassTest, BorderRowsAndColumnsAndNarrowRegionsGetNoRelief)
{
    const Region regions[] = {
        {1, 1, 8, 1},  // one row
        {1, 1, 8, 2},  // two rows
        {2, 0, 2, 6},  // one column
        {2, 0, 3, 6},  // two columns
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        open(checkerboard(10, 7), r);
        ASSERT_EQ(process(kNoCracks), 1);
        expectBrightenedBy6();
        expectOutsideUntouched();
    }
    // A wider region: its border is source + 6, its inner pixels get relief.
    open(checkerboard(10, 7), Region{1, 1, 8, 5});
    ASSERT_EQ(process(kNoCracks), 1);
    std::vector<std::pair<int, int>> inner;
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 7; ++x) inner.emplace_back(x, y);
    expectBrightenedBy6(inner);
    int changed = 0;
    for (auto [x, y] : inner) changed += result().pixel(x, y)[0] != plus6(source().pixel(x, y)[0]);
    EXPECT_GT(changed, 0);
}

// A 3 x 3 region whose only inner pixel has these lightness neighbours;
// the neighbours are grey, the centre has the given colour.
Image neighbourhood(const std::array<int, 9>& lightness, Colour centre)
{
    Image image(3, 3, PixelFormat::Rgb);
    for (int i = 0; i < 9; ++i) std::fill_n(image.pixel(i % 3, i / 3), 3, static_cast<BYTE>(lightness[i]));
    std::copy(centre.begin(), centre.end(), image.pixel(1, 1));
    return image;
}

TEST_F(ShadingPassTest, HighlightLiftsAndAStrongShadowTurnsBlack)
{
    // Light from the top left: H = max(down, right), K = max(up, left).
    struct Case {
        const char* what;
        std::array<int, 9> lightness;  // the centre's entry is its colour's
        Colour centre, expected;
    };
    const Case cases[] = {
        // down 91, left 201: lifted, then black; + 6 from the plane.
        {"H 91, K 201", {50, 0, 0, 50, 0, 0, 101, 40, 0}, {60, 60, 60}, {6, 6, 6}},
        // down 91, left 200: lifted by (255 - 60) x 91 / 255 = 69 only.
        {"H 91, K 200", {49, 1, 0, 50, 0, 0, 101, 40, 0}, {60, 60, 60}, {135, 135, 135}},
        // The same lift added to every component: (255 - 80) x 91 / 255 = 62.
        {"H 91 on colour", {49, 1, 0, 50, 0, 0, 101, 40, 0}, {80, 40, 20}, {148, 108, 88}},
        // down 90, left 200: neither.
        {"H 90, K 200", {49, 1, 0, 50, 0, 0, 101, 39, 0}, {60, 60, 60}, {66, 66, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(neighbourhood(c.lightness, c.centre), Region{0, 0, 2, 2});
        ASSERT_EQ(process({.light = 210, .depth = 0}), 1);
        EXPECT_EQ((Colour{result().pixel(1, 1)[0], result().pixel(1, 1)[1], result().pixel(1, 1)[2]}), c.expected);
        expectBrightenedBy6({{1, 1}});
    }
}

// Channels of the result, read as the host's three channels.
Colour channelsAt(const Image& image, int x, int y)
{
    const BYTE* p = image.pixel(x, y);
    if (image.format() == PixelFormat::Grey) return {p[0], p[0], p[0]};
    if (image.format() == PixelFormat::Rgb) return {p[0], p[1], p[2]};
    const int w = p[0] | (p[1] << 8);
    return {static_cast<BYTE>(expand5(w & 31)), static_cast<BYTE>(expand5((w >> 5) & 31)),
            static_cast<BYTE>(expand5((w >> 10) & 31))};
}

// Noise in the given format: strong and weak edges of every kind.
Image noise(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    std::uint32_t state = 7;
    for (auto& b : image.bytes()) {
        state = state * 1103515245u + 12345u;
        b = static_cast<BYTE>(state >> 16);
    }
    if (format == PixelFormat::Rgb555)
        for (std::size_t i = 1; i < image.bytes().size(); i += 2) image.bytes()[i] &= 0x7F;
    return image;
}

int lightnessOf(const Colour& c)
{
    return (std::max({c[0], c[1], c[2]}) + std::min({c[0], c[1], c[2]})) / 2;
}

// The colour of pixel (x, y) of the source after the relief of light
// 0..7 (from the top left), by the rules written out with the exported
// per-pixel steps; the region's border gets none. Counts the pixels lifted
// and blackened.
struct Relief {
    int lifted = 0, blackened = 0;
    Colour at(const Image& source, const Region& r, int x, int y, int light)
    {
        static const std::array<const INT*, 2> responses[8][2] = {
            {{GRAD_DOWN, GRAD_RIGHT}, {GRAD_UP, GRAD_LEFT}},    {{GRAD_DOWN, GRAD_DOWN}, {GRAD_UP, GRAD_UP}},
            {{GRAD_DOWN, GRAD_LEFT}, {GRAD_UP, GRAD_RIGHT}},    {{GRAD_RIGHT, GRAD_RIGHT}, {GRAD_LEFT, GRAD_LEFT}},
            {{GRAD_LEFT, GRAD_LEFT}, {GRAD_RIGHT, GRAD_RIGHT}}, {{GRAD_UP, GRAD_RIGHT}, {GRAD_DOWN, GRAD_LEFT}},
            {{GRAD_UP, GRAD_UP}, {GRAD_DOWN, GRAD_DOWN}},       {{GRAD_UP, GRAD_LEFT}, {GRAD_DOWN, GRAD_RIGHT}},
        };
        Colour c = channelsAt(source, x, y);
        if (x <= r.left || x >= r.right || y <= r.top || y >= r.bottom) return c;
        for (int i = 0; i < 9; ++i)
            anLightness[i] = static_cast<INT>(lightnessOf(channelsAt(source, x - 1 + i % 3, y - 1 + i / 3)));
        const auto& [high, shadow] = responses[light];
        const int h = std::max(ApplyKernel(high[0]), ApplyKernel(high[1]));
        const int k = std::max(ApplyKernel(shadow[0]), ApplyKernel(shadow[1]));
        if (h > 90) {
            const int lift = (255 - std::max({c[0], c[1], c[2]})) * h / 255;
            for (BYTE& v : c) v = static_cast<BYTE>(v + lift);
            ++lifted;
        }
        if (k > 200) {
            c = {0, 0, 0};
            ++blackened;
        }
        return c;
    }
};

// A colour as the image's format stores it, read back as three channels.
void expectStored(const Image& image, int x, int y, const Colour& c)
{
    const BYTE* out = image.pixel(x, y);
    if (image.format() == PixelFormat::Rgb) {
        EXPECT_EQ((Colour{out[0], out[1], out[2]}), c);
    } else if (image.format() == PixelFormat::Grey) {
        EXPECT_EQ(out[0], lightnessOf(c));
    } else {
        EXPECT_EQ(out[0] | (out[1] << 8), (c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10));
    }
}

// Every light direction over noise without cracks, each pixel against the
// rules written out with the exported per-pixel steps.
TEST_F(ShadingPassTest, EveryLightOverNoiseFollowsTheRulesInEveryFormat)
{
    BuildLiftFactor();
    const Region r{1, 1, 30, 18};
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey})
        for (int light = 0; light < 8; ++light) {
            SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(format) << ", light " << 210 + light);
            open(noise(32, 20, format), r);
            ASSERT_EQ(process({.light = 210 + light, .depth = 0}), 1);
            Relief relief;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    SCOPED_TRACE(::testing::Message() << x << "," << y);
                    Colour c = relief.at(source(), r, x, y, light);
                    ShadeByPlane(c.data(), 127, 11);
                    expectStored(result(), x, y, c);
                }
            EXPECT_GT(relief.lifted, 0);
            EXPECT_GT(relief.blackened, 0);
        }
}

// Dense cracks over noise: every plane value meets every channel value and
// wall pixels take every lift factor. The plane is drawn again with the same
// seed; each result pixel is its source after the relief, shaded by
// ShadeByPlane with the pass's divisor.
TEST_F(ShadingPassTest, EveryPlaneValueShadesByTheRulesInEveryFormat)
{
    const Region r{1, 1, 46, 38};
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey})
        for (int brightness : {1, 6, 10}) {
            SCOPED_TRACE(::testing::Message()
                         << "format " << static_cast<int>(format) << ", brightness " << brightness);
            const StuccoSettings settings{
                .light = 217, .spacing = 4, .depth = 10, .brightness = brightness, .seed = 31};
            open(noise(48, 40, format), r);
            ASSERT_EQ(process(settings), 1);
            const Image shaded = result();
            // The plane alone, as the pass drew it.
            open(noise(48, 40, format), r);
            FxSrand(settings.seed);
            ASSERT_EQ(BeginStuccoPass(&record), 1);
            ASSERT_EQ(PlaneInit(&record), 1);
            PlaneClearQueue();
            ASSERT_EQ(DrawHorizontalCracks(), 1);
            ASSERT_EQ(DrawVerticalCracks(), 1);
            ASSERT_EQ(PlaneFlush(), 1);
            PlaneWriteBack();
            BuildLiftFactor();
            Relief relief;
            std::set<int> planeValues;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    SCOPED_TRACE(::testing::Message() << x << "," << y);
                    const BYTE plane = result().pixel(x, y)[0];
                    planeValues.insert(plane);
                    Colour c = relief.at(source(), r, x, y, 7);
                    ShadeByPlane(c.data(), plane, CrackDivisor[brightness]);
                    expectStored(shaded, x, y, c);
                }
            EXPECT_EQ(planeValues, (std::set<int>{0, 64, 127, 255}));
            EXPECT_GT(relief.lifted, 0);
        }
}

TEST_F(ShadingPassTest, GreyAndFifteenBitPassesAgreeWithTheColourPass)
{
    // The same picture in the three formats, with cracks and relief: the
    // plane is the same (same seed, same region), the shading works on the
    // same channels, so the grey result is the colour result's (equal)
    // components and the 15-bit result is the colour result stored in 15 bits.
    const int w = 24, h = 20;
    Image rgb(w, h, PixelFormat::Rgb), grey(w, h, PixelFormat::Grey), rgb555(w, h, PixelFormat::Rgb555);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = ((x / 3 + y / 4) % 3) * 100 + x;  // blocks with sharp edges
            std::fill_n(rgb.pixel(x, y), 3, static_cast<BYTE>(v));
            grey.pixel(x, y)[0] = static_cast<BYTE>(v);
            const int c0 = (v * 7) % 32, c1 = (v * 3 + y) % 32, c2 = (31 - c0);
            const int word = c0 | (c1 << 5) | (c2 << 10);
            rgb555.pixel(x, y)[0] = static_cast<BYTE>(word & 0xFF),
                            rgb555.pixel(x, y)[1] = static_cast<BYTE>(word >> 8);
        }
    Image rgbOf555(w, h, PixelFormat::Rgb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = channelsAt(rgb555, x, y);
            std::copy(c.begin(), c.end(), rgbOf555.pixel(x, y));
        }
    const StuccoSettings settings{.light = 215, .spacing = 6, .depth = 10, .brightness = 3, .seed = 99};
    const Region r{1, 2, 22, 18};
    auto run = [&](const Image& image) {
        open(image, r);
        EXPECT_EQ(process(settings), 1);
        return result();
    };
    const Image greyOut = run(grey), rgbOut = run(rgb), out555 = run(rgb555), rgbOf555Out = run(rgbOf555);
    int cracks = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const BYTE* c = rgbOut.pixel(x, y);
            ASSERT_EQ(c[0], c[1]);
            ASSERT_EQ(c[1], c[2]);
            ASSERT_EQ(greyOut.pixel(x, y)[0], c[0]);
            const BYTE* d = rgbOf555Out.pixel(x, y);
            const int word = (d[0] >> 3) | ((d[1] >> 3) << 5) | ((d[2] >> 3) << 10);
            ASSERT_EQ(out555.pixel(x, y)[0] | (out555.pixel(x, y)[1] << 8), word);
            cracks += c[0] < rgb.pixel(x, y)[0];
        }
    EXPECT_GT(cracks, 20) << "the cracks darkened pixels";
}

TEST_F(ShadingPassTest, ProgressOfTheTenByTenCase)
{
    open(ramps(10, 10, PixelFormat::Rgb), Region{0, 0, 9, 9});
    ASSERT_EQ(process(), 1);
    std::vector<ServiceCall> expected{progress(0, 30), progress(15, 30)};
    for (int row = 0; row < 10; ++row) expected.push_back(progress(30 + row, 30));
    std::vector<ServiceCall> seen;
    for (const auto& c : host->calls())
        if (c.kind == ServiceCall::Kind::Progress) seen.push_back(c);
    EXPECT_EQ(seen, expected);
}

TEST_F(ShadingPassTest, ProgressStaysWithin16BitsOnATallRegion)
{
    // 1 x 20000: the total 2 x 20000 + 1 passes 32767, so both values are
    // reported halved. Bands of 15 rows: the horizontal phase ends at 20010,
    // the vertical one at 20025, the last shading row reports 40024.
    open(Image(1, 20000, PixelFormat::Grey), Region{0, 0, 0, 19999});
    ASSERT_EQ(process(kNoCracks), 1);
    std::vector<int> done;
    for (const auto& c : host->calls())
        if (c.kind == ServiceCall::Kind::Progress) {
            EXPECT_EQ(c.b, 20000);
            done.push_back(c.a);
        }
    ASSERT_EQ(done.size(), 1334u + 1 + 20000);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done[1333], 19995 / 2);
    EXPECT_EQ(done[1334], 20010 / 2);
    EXPECT_EQ(done.back(), 40024 / 2);
}

TEST_F(ShadingPassTest, EveryHostCallOfAThreeRowPass)
{
    open(ramps(4, 3, PixelFormat::Rgb), Region{1, 0, 2, 2});
    ASSERT_EQ(process(kNoCracks), 1);
    const Region& r = region;
    std::vector<ServiceCall> expected{
        select(0),
        // The plane: filled, stored, the top row read back under the result.
        select(0), select(kResult), putRow(r, 0), putRow(r, 1), putRow(r, 2), getPixels(1, 0), select(0),
        // One band each way, nothing queued; the empty flush, the write-back.
        progress(0, 8), progress(15, 8), select(0), select(kResult), select(0), select(0), select(kResult),
        putRow(r, 0), select(0),
        // The source cache takes the top row.
        select(kSource), getPixels(1, 0),
        // Border row: its plane row, its source row.
        progress(30, 8), select(kResult), getPixels(1, 0), select(kSource), getPixels(1, 0), select(kResult),
        putRow(r, 0),
        // Inner row: the three row pointers, then the cache's row.
        progress(31, 8), select(kResult), getPixels(1, 1), select(kSource), getPixels(1, 0), getPixels(1, 1),
        getPixels(1, 2), getPixels(1, 1), select(kResult), putRow(r, 1), progress(32, 8), select(kResult),
        getPixels(1, 2), select(kSource), getPixels(1, 2), select(kResult), putRow(r, 2), select(0)};
    EXPECT_EQ(host->calls(), expected);
}

// The source cache's statistics after a whole run, cracks and all: the
// shading reads each pixel of an inner row once through the cache (the
// border rows and the relief's neighbours come straight from the host), and
// each inner row is a row the cache does not hold yet.
TEST_F(ShadingPassTest, CacheCountsOneCallAPixelOfEachInnerRow)
{
    struct Case {
        const char* what;
        Region region;
        StuccoSettings settings;
        DWORD calls, misses;
    };
    const Case cases[] = {
        {"10 x 5 inside the image", {2, 3, 11, 7}, {}, 30, 3},
        {"the whole image", {0, 0, 15, 9}, {}, 16 * 8, 8},
        {"without relief", {2, 3, 11, 7}, {.light = 0}, 30, 3},
        {"without cracks", {2, 3, 11, 7}, kNoCracks, 30, 3},
        {"one column", {4, 1, 4, 8}, {}, 6, 6},
        {"two rows: both borders", {2, 3, 11, 4}, {}, 0, 0},
        {"one row", {0, 5, 15, 5}, {}, 0, 0},
    };
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", format " << static_cast<int>(format));
            open(patterned(16, 10, format), c.region);
            ASSERT_EQ(process(c.settings), 1);
            EXPECT_EQ(dwCacheCalls, c.calls);
            EXPECT_EQ(dwCacheMisses, c.misses);
        }
    // An inner row whose neighbour has no pixels is shaded without the cache.
    open(checkerboard(8, 6), Region{0, 0, 7, 5});
    host->onProgress = [this](int call) {
        host->nullRows.clear();
        if (call == 2 + 4) host->nullRows = {4};  // while row 3 is shaded
    };
    ASSERT_EQ(process(kNoCracks), 1);
    EXPECT_EQ(dwCacheCalls, 3u * 8u);
    EXPECT_EQ(dwCacheMisses, 3u);
}

TEST_F(ShadingPassTest, FailuresStopThePassWithTheSelectionRestored)
{
    struct Case {
        const char* what;
        std::function<void(RecordingHost&)> arrange;
        int rowsPut;  // PutRow calls of the shading pass; -1: it never began
    };
    const Case cases[] = {
        {"cancel in the horizontal phase", [](RecordingHost& h) { h.cancelAtProgress = 1; }, -1},
        {"cancel in the vertical phase", [](RecordingHost& h) { h.cancelAtProgress = 2; }, -1},
        {"cancel at the third shading row", [](RecordingHost& h) { h.cancelAtProgress = 5; }, 2},
        {"a refused fill row", [](RecordingHost& h) { h.refusePutRow = 3; }, -1},
        {"a refused shading row", [](RecordingHost& h) { h.refusePutRow = 6 + 1 + 2; }, 2},
        {"a plane row that cannot be read back", [](RecordingHost& h) { h.nullRows = {3}; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(ramps(6, 6, PixelFormat::Rgb), Region{0, 0, 5, 5});
        c.arrange(*host);
        EXPECT_EQ(process(kNoCracks), 0);
        EXPECT_EQ(host->images().selected(), 0u);
        EXPECT_EQ(host->calls().back(), select(0));
        // The crack phases report 0 and 15; the shading rows 30 onwards.
        int rowsPut = -1;
        for (const auto& call : host->calls()) {
            if (call.kind == ServiceCall::Kind::Progress && call.a == 30) rowsPut = 0;
            if (rowsPut >= 0 && call.kind == ServiceCall::Kind::PutRow) ++rowsPut;
        }
        EXPECT_EQ(rowsPut, c.rowsPut);
    }
}

TEST_F(ShadingPassTest, CracksDuringWhichARowHasNoPixelsFailThePass)
{
    open(ramps(30, 30, PixelFormat::Rgb), Region{0, 0, 29, 29});
    host->nullRows = {12};
    EXPECT_EQ(process({.depth = 10}), 0);
    EXPECT_EQ(host->images().selected(), 0u);
    // The crack phases report 0, 15 and 30; no shading row (60 onwards) began.
    for (const auto& call : host->calls()) EXPECT_FALSE(call.kind == ServiceCall::Kind::Progress && call.a >= 60);
}

TEST_F(ShadingPassTest, AnInnerRowWithoutNeighboursGetsNoRelief)
{
    // Strong edges; while row 3 is shaded the host has no pixels for row 4.
    open(checkerboard(8, 6), Region{0, 0, 7, 5});
    host->onProgress = [this](int call) {
        host->nullRows.clear();
        if (call == 2 + 4) host->nullRows = {4};  // the crack phases take two calls
    };
    ASSERT_EQ(process(kNoCracks), 1);
    std::vector<std::pair<int, int>> withRelief;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 6; ++x)
            if (y != 3) withRelief.emplace_back(x, y);
    expectBrightenedBy6(withRelief);
}

TEST_F(ShadingPassTest, EmptyOrOversizedRegionOnlySelectsAndRestores)
{
    // No pixel: done. 32768 wide: beyond the 16-bit sizes, refused.
    open(ramps(3, 3, PixelFormat::Rgb), Region{0, 2, 2, 1});
    EXPECT_EQ(process(), 1);
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(0)}));
    open(Image(32768, 1, PixelFormat::Grey), Region{0, 0, 32767, 0});
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(0)}));
}

}  // namespace
}  // namespace fx::testing
