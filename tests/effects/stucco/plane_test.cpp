// Stucco's work plane against the recording host: what it stores in the
// result image and the exact service calls it makes.
#include <algorithm>
#include <map>
#include <utility>

#include "effects/stucco/stucco_plane.h"
#include "platform/win16/host_api.h"
#include "tests/effects/stucco/stucco_fixture.h"

namespace fx::testing {
namespace {

class PlaneTest : public StuccoHostTest {
protected:
    void open(int width, int height, const Region& r, PixelFormat format = PixelFormat::Rgb)
    {
        StuccoHostTest::open(patterned(width, height, format), r);
    }

    // PlaneInit, then the result image selected, as a flush has it, and the
    // calls counted afresh.
    void init()
    {
        ASSERT_EQ(PlaneInit(&record), 1);
        PlaneClearQueue();
        record.lpfnSelectImage(kResult);
        host->clearCalls();
    }
    int cell(int x, int y) const { return host->images().result().pixel(x, y)[0]; }
    // The plane is the first byte of every pixel of the region; the cells
    // not listed hold 127, and pixels outside the region are the source's.
    void expectPlane(const std::map<std::pair<int, int>, int>& cells = {}) const
    {
        const Image& source = host->images().source();
        const Image& result = host->images().result();
        const auto n = static_cast<std::size_t>(source.bytesPerPixel());
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                if (x < region.left || x > region.right || y < region.top || y > region.bottom) {
                    EXPECT_TRUE(std::equal(result.pixel(x, y), result.pixel(x, y) + n, source.pixel(x, y)));
                    continue;
                }
                auto it = cells.find({x, y});
                EXPECT_EQ(cell(x, y), it == cells.end() ? 127 : it->second);
            }
    }
};

TEST_F(PlaneTest, InitFillsTheFirstByteOfEveryPixelInEveryFormat)
{
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        open(5, 4, Region{1, 1, 3, 2}, format);
        const HCURSOR before = win16::currentCursor();
        ASSERT_EQ(PlaneInit(&record), 1);
        EXPECT_EQ(win16::currentCursor(), before);
        expectPlane();
        // Every row stored under the result image; the top row read back
        // under it too (the buffer held the bottom row).
        EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(kResult), putRow(region, 1),
                                                           putRow(region, 2), getPixels(1, 1), select(0)}));
        EXPECT_EQ(host->images().selected(), 0u);
    }
}

TEST_F(PlaneTest, OneRowRegionReadsNothingBack)
{
    open(4, 3, Region{1, 1, 3, 1});
    ASSERT_EQ(PlaneInit(&record), 1);
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(kResult), putRow(region, 1), select(0)}));
    host->clearCalls();
    // The cached row is that row, holding the fill: cells are reached
    // without a host call.
    BYTE b = 0;
    EXPECT_EQ(PlaneGet(3, 1, &b), 1);
    EXPECT_EQ(b, 127);
    EXPECT_EQ(PlanePut(1, 1, 64), 1);
    EXPECT_TRUE(host->calls().empty());
    PlaneWriteBack();
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(kResult), putRow(region, 1), select(0)}));
    expectPlane({{{1, 1}, 64}});
}

TEST_F(PlaneTest, RefusedFillRowFailsWithSelectionAndCursorRestored)
{
    open(3, 4, Region{0, 0, 2, 3});
    host->refusePutRow = 2;
    const HCURSOR before = win16::currentCursor();
    EXPECT_EQ(PlaneInit(&record), 0);
    EXPECT_EQ(win16::currentCursor(), before);
    EXPECT_EQ(host->calls().back(), select(0));
    EXPECT_EQ(host->images().selected(), 0u);
    EXPECT_EQ(cell(1, 0), 127);
    EXPECT_EQ(cell(1, 1), host->images().source().pixel(1, 1)[0]);
}

TEST_F(PlaneTest, AccessOutsideTheRegionFailsAndQueuedWritesThereVanish)
{
    open(5, 5, Region{1, 1, 3, 3});
    init();
    BYTE b = 9;
    for (auto [x, y] : {std::pair{0, 2}, {4, 2}, {2, 0}, {2, 4}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_EQ(PlaneGet(x, y, &b), 0);
        EXPECT_EQ(b, 9);
        EXPECT_EQ(PlanePut(x, y, 64), 0);
        PlaneQueue(x, y, 64);
        PlaneQueue(x, y, 255);
    }
    // The farthest rows there are, in the same batch.
    PlaneQueue(2, -32768, 64);
    PlaneQueue(2, 32767, 64);
    EXPECT_EQ(PlaneFlush(), 1);
    PlaneWriteBack();
    expectPlane();
}

TEST_F(PlaneTest, FirstWallAfterTheSortStaysAndACrackReplacesEither)
{
    open(4, 4, Region{0, 0, 3, 3});
    init();
    // Other rows in between, so that the sort must move the entries.
    PlaneQueue(1, 3, 0);
    PlaneQueue(2, 2, 0);
    PlaneQueue(1, 0, 255);
    PlaneQueue(2, 2, 255);
    PlaneQueue(3, 2, 255);
    PlaneQueue(1, 0, 0);
    PlaneQueue(3, 2, 0);
    PlaneQueue(1, 3, 64);
    PlaneQueue(1, 3, 255);
    ASSERT_EQ(PlaneFlush(), 1);
    PlaneWriteBack();
    EXPECT_EQ(cell(2, 2), 0);
    EXPECT_EQ(cell(1, 0), 255);
    EXPECT_EQ(cell(3, 2), 255);
    EXPECT_EQ(cell(1, 3), 64) << "a crack in the same batch replaces the wall";
    // A later batch: a crack replaces a wall, walls and 127 change nothing.
    PlaneQueue(2, 2, 64);
    PlaneQueue(1, 0, 0);
    PlaneQueue(3, 2, 127);
    PlaneQueue(1, 3, 0);
    ASSERT_EQ(PlaneFlush(), 1);
    PlaneWriteBack();
    EXPECT_EQ(cell(2, 2), 64);
    EXPECT_EQ(cell(1, 0), 255);
    EXPECT_EQ(cell(3, 2), 255);
    EXPECT_EQ(cell(1, 3), 64);
}

TEST_F(PlaneTest, TheSortKeepsTheQueuedOrderWithinEveryRow)
{
    // A full batch over 61 rows and 7 columns, rows interleaved: for every
    // cell the first wall queued must win. The rows lie next to each other,
    // or 80 apart so that the batch spans more than 4096 rows.
    for (int gap : {1, 80}) {
        SCOPED_TRACE(gap);
        open(7, 60 * gap + 1, Region{0, 0, 6, 60 * gap});
        init();
        std::map<std::pair<int, int>, int> first;  // the first value queued for each cell
        for (int k = 0; k < PLANE_QUEUE_SIZE; ++k) {
            const int x = k % 7, y = (k * 37) % 61 * gap;
            const BYTE value = (k / 3) % 2 == 0 ? 0 : 255;
            first.emplace(std::pair{x, y}, value);
            PlaneQueue(static_cast<INT>(x), static_cast<INT>(y), value);
        }
        ASSERT_EQ(PlaneFlush(), 1);
        PlaneWriteBack();
        expectPlane(first);
    }
}

TEST_F(PlaneTest, TheFlushVisitsEveryRowOfTheBatchOnceInAscendingOrder)
{
    open(6, 6, Region{1, 1, 4, 4});
    init();  // the cached row is the top row
    PlaneQueue(2, 3, 64);
    PlaneQueue(0, 2, 255);  // left of the region: its row is still read
    PlaneQueue(2, 0, 64);   // above the region: no call at all
    PlaneQueue(3, 1, 0);    // on the cached row: lands without a call
    PlaneQueue(5, 4, 0);    // right of the region, on the last row
    PlaneQueue(2, 3, 255);  // after a crack on its cell: dropped
    ASSERT_EQ(PlaneFlush(), 1);
    // Once a cell is written every row left is stored, changed or not.
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(kResult), putRow(region, 1), getPixels(1, 2),
                                                       putRow(region, 2), getPixels(1, 3), putRow(region, 3),
                                                       getPixels(1, 4), select(kResult)}));
    PlaneWriteBack();
    expectPlane({{{3, 1}, 0}, {{2, 3}, 64}});
}

TEST_F(PlaneTest, The5001stQueueCallFlushesTheFirst5000)
{
    open(10, 10, Region{0, 0, 9, 9});
    init();
    for (int k = 0; k < PLANE_QUEUE_SIZE; ++k) PlaneQueue(static_cast<INT>(k % 10), 3, 64);
    EXPECT_TRUE(host->calls().empty()) << "nothing applied while the queue has room";
    EXPECT_EQ(nPendingWrites, PLANE_QUEUE_SIZE);
    PlaneQueue(5, 7, 255);
    ASSERT_FALSE(host->calls().empty());
    EXPECT_EQ(host->calls()[0], select(0));
    EXPECT_EQ(host->calls()[1], select(kResult));
    EXPECT_EQ(host->calls().back(), select(kResult)) << "the selection found is restored";
    // The new entry starts the next batch.
    ASSERT_EQ(nPendingWrites, 1);
    EXPECT_EQ(aPendingWrites[0].x, 5);
    EXPECT_EQ(aPendingWrites[0].y, 7);
    EXPECT_EQ(aPendingWrites[0].bValue, 255);
    PlaneWriteBack();
    std::map<std::pair<int, int>, int> cracks;
    for (int x = 0; x < 10; ++x) cracks[{x, 3}] = 64;
    expectPlane(cracks);
}

TEST_F(PlaneTest, EmptyFlushOnlySelectsAndRestores)
{
    open(3, 3, Region{0, 0, 2, 2});
    init();
    record.lpfnSelectImage(kSource);  // a selection that the flush must restore
    host->clearCalls();
    EXPECT_EQ(PlaneFlush(), 1);
    EXPECT_EQ(host->calls(), (std::vector<ServiceCall>{select(0), select(kResult), select(kSource)}));
    EXPECT_EQ(host->images().selected(), ImageHost::kSourceImage);
}

TEST_F(PlaneTest, OnceACellIsWrittenEveryChangeOfRowStoresTheRowLeft)
{
    open(4, 4, Region{1, 0, 3, 3});
    init();  // the cached row is the top row
    BYTE b;
    struct Step {
        int y;
        bool put;
        std::vector<ServiceCall> calls;
    };
    const Step steps[] = {
        {1, false, {getPixels(1, 1)}},                     // clean: only the read
        {2, true, {getPixels(1, 2)}},                      // the first write
        {3, false, {putRow(region, 2), getPixels(1, 3)}},  // the written row is stored
        {0, false, {putRow(region, 3), getPixels(1, 0)}},  // and so is every row left since
        {0, true, {}},                                     // no change of row, no call
        {1, false, {putRow(region, 0), getPixels(1, 1)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.y);
        host->clearCalls();
        if (step.put)
            EXPECT_EQ(PlanePut(2, static_cast<INT>(step.y), 64), 1);
        else
            EXPECT_EQ(PlaneGet(2, static_cast<INT>(step.y), &b), 1);
        EXPECT_EQ(host->calls(), step.calls);
    }
}

TEST_F(PlaneTest, RowWithoutPixelsRefusesTheAccessAndTheFlushReportsIt)
{
    open(3, 4, Region{0, 0, 2, 3});
    init();
    host->nullRows = {2};
    PlaneQueue(1, 1, 64);
    PlaneQueue(1, 2, 64);
    PlaneQueue(1, 3, 64);
    EXPECT_EQ(PlaneFlush(), 0);
    PlaneWriteBack();
    EXPECT_EQ(cell(1, 1), 64);
    EXPECT_EQ(cell(1, 2), 127) << "nothing reached the row before in its place";
    EXPECT_EQ(cell(1, 3), 64);
}

TEST_F(PlaneTest, CompareByRowLooksAtTheRowOnly)
{
    const PendingWrite a{9, 1, 0}, b{0, 2, 255}, c{0, 1, 64};
    EXPECT_EQ(CompareByRow(&a, &b), -1);
    EXPECT_EQ(CompareByRow(&b, &a), 1);
    EXPECT_EQ(CompareByRow(&a, &c), 0);
}

}  // namespace
}  // namespace fx::testing
