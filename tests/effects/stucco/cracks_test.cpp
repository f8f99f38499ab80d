// Stucco's crack phases against the recording host: bands, line offsets,
// thresholds, progress and the walls a crack point raises.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "effects/stucco/stucco_cracks.h"
#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_settings.h"
#include "framework/util/random.h"
#include "tests/effects/stucco/stucco_fixture.h"

namespace fx::testing {
namespace {

class CracksTest : public StuccoHostTest {
protected:
    void open(int width, int height, const Region& r)
    {
        StuccoHostTest::open(patterned(width, height, PixelFormat::Rgb), r);
    }
    void settings(int spacing, int depth, int light = 212)
    {
        nCrackSpacing = static_cast<INT>(spacing);
        nCrackDepth = static_cast<INT>(depth);
        idLightDirection = static_cast<INT>(light);
        nStuccoBrightness = 9;
        FxSrand(7);
    }
    // The pass up to the cracks: the plane filled, the queue empty.
    void begin()
    {
        ASSERT_EQ(BeginStuccoPass(&record), 1);
        ASSERT_EQ(PlaneInit(&record), 1);
        PlaneClearQueue();
        host->clearCalls();
    }
    // The queue applied and the whole plane in the result image.
    void finish()
    {
        ASSERT_EQ(PlaneFlush(), 1);
        PlaneWriteBack();
    }
    int cell(int x, int y) const { return host->images().result().pixel(x, y)[0]; }
    // Rows of the region holding at least one crack cell.
    std::set<int> crackRows() const
    {
        std::set<int> rows;
        for (int y = region.top; y <= region.bottom; ++y)
            for (int x = region.left; x <= region.right; ++x)
                if (cell(x, y) == 64) rows.insert(y);
        return rows;
    }
    std::vector<ServiceCall> progressCalls() const
    {
        std::vector<ServiceCall> out;
        for (const auto& c : host->calls())
            if (c.kind == ServiceCall::Kind::Progress) out.push_back(c);
        return out;
    }
};

TEST(CrackDraws, TheStepTakenThreeTimesAtOnceIsTheGeneratorsNextThreeDraws)
{
    for (DWORD dwState : {0u, 1u, 7u, 4242u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(dwState);
        dwRandomNext = dwState;
        const INT a = FxRand(), b = FxRand(), c = FxRand();
        EXPECT_EQ(RandomValue(dwState * RAND_MUL1 + RAND_ADD1), static_cast<DWORD>(a));
        EXPECT_EQ(RandomValue(dwState * RAND_MUL2 + RAND_ADD2), static_cast<DWORD>(b));
        EXPECT_EQ(RandomValue(dwState * RAND_MUL3 + RAND_ADD3), static_cast<DWORD>(c));
        EXPECT_EQ(dwState * RAND_MUL3 + RAND_ADD3, dwRandomNext);
    }
}

TEST(CrackDraws, TheFractionTellsEveryRemainderTestOfEveryDraw)
{
    for (DWORD d : {100u, 1000u})
        for (LONG k : {0, 1, 10, 20, 91, 99, 100, 120, 450, 750, 999, 1000}) {
            SCOPED_TRACE(::testing::Message() << d << " " << k);
            int agree = 0;
            for (DWORD v = 0; v <= FX_RAND_MAX; ++v)
                agree += ((LONG)(v % d) < k) == (FractionOf(v, d) < RemainderBound(k, d));
            EXPECT_EQ(agree, FX_RAND_MAX + 1);
        }
}

TEST_F(CracksTest, DepthZeroStampsNothing)
{
    open(40, 30, Region{0, 0, 39, 29});
    settings(15, 0);
    begin();
    ASSERT_EQ(DrawHorizontalCracks(), 1);
    ASSERT_EQ(DrawVerticalCracks(), 1);
    EXPECT_EQ(nPendingWrites, 0);
    // Only progress: no flush ran, since nothing was queued.
    EXPECT_EQ(progressCalls().size(), host->calls().size());
    finish();
    EXPECT_TRUE(crackRows().empty());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(cell(x, y), 127);
}

// Vertical walkers of one batch, read back after the phase: the slots not
// filled keep the marker they were given.
std::vector<CrackWalker> walkersOfTheLastBatch()
{
    std::vector<CrackWalker> out;
    for (const CrackWalker& w : aCrackWalkers)
        if (w.lHomeColumn != -999) out.push_back(w);
    return out;
}

TEST_F(CracksTest, LinesStartAtTheOffsetsOfTheStartStepWithTheirThresholds)
{
    struct Case {
        int spacing;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {15, {0, 3, 6, 9, 12}},
        {8, {0, 2, 4, 6}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {4, {0, 1, 2, 3}},
        // Below 4 the start step is 1; spacing 0 runs as 1.
        {3, {0, 1, 2}},
        {1, {0}},
        {0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        // One band across: the region is one column narrower than S (or one
        // column wide).
        const int width = std::max(1, c.spacing - 1);
        open(width + 4, 3, Region{2, 0, width + 1, 2});
        settings(c.spacing, 6);
        begin();
        for (CrackWalker& w : aCrackWalkers) w.lHomeColumn = -999;
        ASSERT_EQ(DrawVerticalCracks(), 1);
        const auto walkers = walkersOfTheLastBatch();
        ASSERT_EQ(walkers.size(), c.offsets.size());
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            EXPECT_EQ(walkers[i].lHomeColumn, 2 + c.offsets[i]);
            EXPECT_EQ(walkers[i].lThreshold, i == 0 ? 450 : 120) << "6 x 75 for the first line, 6 x 20 after";
            EXPECT_EQ(walkers[i].lRow, 2) << "every walker ends on the bottom row";
        }
        EXPECT_EQ(progressCalls().size(), 1u);
    }
}

TEST_F(CracksTest, HorizontalLinesKeepWithinARowOfTheirHomeRows)
{
    // S = 20: lines at rows 0, 5, 10 and 15 of each band, so crack cells lie
    // within one row of those and nowhere else.
    open(200, 40, Region{0, 0, 199, 39});
    settings(20, 10);
    begin();
    ASSERT_EQ(DrawHorizontalCracks(), 1);
    finish();
    const std::set<int> rows = crackRows();
    for (int home = 0; home < 40; home += 5) {
        SCOPED_TRACE(home);
        int near = 0;
        for (int y : rows) near += y >= home - 1 && y <= home + 1;
        EXPECT_GT(near, 0) << "every line leaves cracks";
        EXPECT_EQ(rows.count(home + 2) + rows.count(home + 3), 0u) << "no line comes near";
    }
}

TEST_F(CracksTest, ARegionSmallerThanTheSpacingGetsOneBandEachWay)
{
    open(7, 6, Region{1, 1, 5, 4});  // 5 x 4
    settings(15, 10);
    begin();
    ASSERT_EQ(DrawHorizontalCracks(), 1);
    ASSERT_EQ(DrawVerticalCracks(), 1);
    // Total 2 x 4 + 5; the position grows by S per band.
    EXPECT_EQ(progressCalls(), (std::vector<ServiceCall>{progress(0, 13), progress(15, 13)}));
    EXPECT_EQ(passStucco.lPosition, 30);
    finish();
    EXPECT_FALSE(crackRows().empty());
}

TEST_F(CracksTest, BatchesTakeBandsWhileTheyHoldFewerThan96Walkers)
{
    struct Case {
        int spacing, bands;
        std::vector<int> positions;  // of the batches' Progress calls
    };
    const Case cases[] = {
        // Five lines a band: 20 bands fill a batch to exactly 100.
        {5, 101, {0, 100, 200, 300, 400, 500}},
        // Seven lines a band: at 91 walkers one more band makes 98, then the
        // batch is closed; 14 bands a batch.
        {7, 29, {0, 98, 196}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        const int width = c.spacing * c.bands;
        open(width, 2, Region{0, 0, width - 1, 1});
        settings(c.spacing, 1);
        begin();
        ASSERT_EQ(DrawVerticalCracks(), 1);
        std::vector<int> positions;
        for (const auto& call : progressCalls()) positions.push_back(call.a);
        EXPECT_EQ(positions, c.positions);
        // The last batch is the last band alone, in the first slots.
        const int lastBand = width - c.spacing;
        for (int i = 0; i < c.spacing; ++i) EXPECT_EQ(aCrackWalkers[i].lHomeColumn, lastBand + i);
    }
}

TEST_F(CracksTest, CancelStopsEachPhaseAtItsProgressCall)
{
    open(20, 20, Region{0, 0, 19, 19});
    settings(8, 6);
    begin();
    host->cancelAtProgress = 2;  // the second band
    EXPECT_EQ(DrawHorizontalCracks(), 0);
    EXPECT_EQ(progressCalls().size(), 2u);
    open(20, 20, Region{0, 0, 19, 19});
    begin();
    host->cancelAtProgress = 1;  // the first batch
    EXPECT_EQ(DrawVerticalCracks(), 0);
    EXPECT_EQ(nPendingWrites, 0) << "no walker took a step";
}

TEST_F(CracksTest, PointsOnTheEdgeDropTheirOutsideWalls)
{
    // Walls left, right, above, below by direction, as the light falls.
    const std::map<int, std::array<int, 4>> walls = {
        {210, {0, 255, 0, 255}},   {211, {127, 127, 0, 255}}, {212, {255, 0, 0, 255}},   {213, {0, 255, 127, 127}},
        {214, {255, 0, 127, 127}}, {215, {0, 255, 255, 0}},   {216, {127, 127, 255, 0}}, {217, {255, 0, 255, 0}},
    };
    for (const auto& [light, w] : walls) {
        SCOPED_TRACE(light);
        open(5, 5, Region{1, 1, 3, 3});
        settings(15, 6, light);
        begin();
        StampCrackPoint(1, 1);  // top-left corner: its left and upper walls fall outside
        StampCrackPoint(3, 3);  // bottom-right corner: its right and lower walls fall outside
        StampCrackPoint(0, 2);  // just outside: only its right wall is inside
        finish();
        EXPECT_EQ(cell(1, 1), 64);
        EXPECT_EQ(cell(2, 1), w[1]);
        EXPECT_EQ(cell(3, 3), 64);
        EXPECT_EQ(cell(2, 3), w[0]);
        EXPECT_EQ(cell(3, 2), w[2]);
        EXPECT_EQ(cell(2, 2), 127);
        // (1, 2) is the lower wall of (1, 1), queued before the right wall of
        // (0, 2): the first one stays, unless it is 127, which changes nothing.
        EXPECT_EQ(cell(1, 2), w[3] != 127 ? w[3] : w[1]);
        // Everything outside the region is still the source.
        const Image& source = host->images().source();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if (x == 0 || x == 4 || y == 0 || y == 4) {
                    EXPECT_EQ(cell(x, y), source.pixel(x, y)[0]) << x << "," << y;
                }
    }
}

// The crack phases as they read, one draw at a time, for the test below:
// every cell takes its entries in the order they were queued (a crack always
// lands, a wall only on an untouched cell), whatever the batches.
class CrackModel {
public:
    CrackModel(const Region& r, const StuccoPass& pass) : region_(r), pass_(pass)
    {
        plane_.assign(static_cast<std::size_t>(r.width() * r.height()), 127);
    }
    void run()
    {
        const int s = pass_.nSpacing, step = pass_.nStartStep;
        for (int band = region_.top; band <= region_.bottom; band += s) {
            statesAtProgress_.push_back(dwRandomNext);
            for (int j = 0; j < s; j += step) {
                const int home = band + j;
                int y = home, x = region_.left, furthest = x;
                while (x <= region_.right) {
                    walk(y, home, x, furthest);
                    if (FxRand() % 1000 < pass_.anLineThreshold[j]) stamp(x, y);
                }
            }
        }
        struct Walker {
            int home, column, row, furthest, threshold;
        };
        int band = region_.left;
        while (band <= region_.right) {
            statesAtProgress_.push_back(dwRandomNext);
            std::vector<Walker> walkers;
            while (walkers.size() < 96 && band <= region_.right) {
                for (int j = 0; j < s; j += step)
                    walkers.push_back({band + j, band + j, region_.top, region_.top, pass_.anLineThreshold[j]});
                band += s;
            }
            for (int y = region_.top; y <= region_.bottom; ++y)
                for (Walker& w : walkers)
                    while (w.row < y) {
                        walk(w.column, w.home, w.row, w.furthest);
                        if (FxRand() % 1000 < w.threshold) stamp(w.column, w.row);
                    }
        }
    }
    int cell(int x, int y) const { return plane_[static_cast<std::size_t>((y - region_.top) * region_.width() + x - region_.left)]; }
    // The generator's state at each of the phases' Progress calls.
    const std::vector<DWORD>& statesAtProgress() const { return statesAtProgress_; }

private:
    // One step: across wanders within one of home, along moves on, or back
    // while it is at its furthest.
    static void walk(int& across, int home, int& along, int& furthest)
    {
        const int a = FxRand() % 100;
        if (a < 10 && across > home - 1)
            --across;
        else if (a > 90 && across < home + 1)
            ++across;
        const int b = FxRand() % 100;
        if (b < 10 && along >= furthest)
            --along;
        else
            ++along;
        furthest = std::max(furthest, along);
    }
    void stamp(int x, int y)
    {
        put(x, y, 64);
        put(x + 1, y, pass_.bWallRight);
        put(x - 1, y, pass_.bWallLeft);
        put(x, y + 1, pass_.bWallBelow);
        put(x, y - 1, pass_.bWallAbove);
    }
    void put(int x, int y, int value)
    {
        if (x < region_.left || x > region_.right || y < region_.top || y > region_.bottom) return;
        auto& c = plane_[static_cast<std::size_t>((y - region_.top) * region_.width() + x - region_.left)];
        if (value == 64 || c == 127) c = static_cast<std::uint8_t>(value);
    }

    Region region_;
    StuccoPass pass_;
    std::vector<std::uint8_t> plane_;
    std::vector<DWORD> statesAtProgress_;
};

TEST_F(CracksTest, BothPhasesDrawThePlaneOfTheirStepsOneDrawAtATime)
{
    struct Case {
        int width, height, spacing, depth, light;
    };
    // Regions off the image's corner, of sizes no spacing divides; enough
    // points for many flushes, lines starting below the region and walkers
    // beyond its right edge.
    const Case cases[] = {
        {301, 203, 15, 6, 212}, {157, 311, 4, 10, 210}, {97, 89, 7, 1, 216}, {260, 40, 2, 10, 213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " S " << c.spacing);
        const Region r{3, 2, c.width + 2, c.height + 1};
        open(c.width + 6, c.height + 4, r);
        settings(c.spacing, c.depth, c.light);
        begin();
        const DWORD start = dwRandomNext;
        CrackModel model(r, passStucco);
        model.run();
        const DWORD end = dwRandomNext;
        dwRandomNext = start;
        ASSERT_EQ(DrawHorizontalCracks(), 1);
        ASSERT_EQ(DrawVerticalCracks(), 1);
        EXPECT_EQ(dwRandomNext, end) << "the phases took as many draws as the model";
        finish();
        int differ = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) differ += cell(x, y) != model.cell(x, y);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(crackRows().size(), 0u);

        // A cancel leaves the generator where the phases had got to.
        const auto& states = model.statesAtProgress();
        for (int cancelAt : {2, static_cast<int>(states.size())}) {
            open(c.width + 6, c.height + 4, r);
            begin();
            dwRandomNext = start;
            host->cancelAtProgress = cancelAt;
            const INT done = DrawHorizontalCracks() && DrawVerticalCracks();
            EXPECT_EQ(done, 0);
            EXPECT_EQ(dwRandomNext, states[static_cast<std::size_t>(cancelAt - 1)]) << cancelAt;
        }
    }
}

}  // namespace
}  // namespace fx::testing
