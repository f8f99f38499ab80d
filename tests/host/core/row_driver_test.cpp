// The row driver's call sequence and failure paths, seen from a recording host.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/core/probe_fixture.h"

namespace fx::testing {
namespace {

using Kind = ServiceCall::Kind;

// The probe plug-in runs against a host that records each service call, so the tests can compare
// the order and arguments of the calls as well as the pixels. A test sets the switches of the host
// and the probe first, then calls run().
class RowDriverTest : public ProbeTest {
protected:
    // Runs one activation: _FXSTART with the slot-0 record, _FXPROCESS with
    // the slot-1 record (whose services must never be called).
    INT run(RecordingHost& host, const Region& region, std::array<BYTE, 3> background = {255, 255, 255})
    {
        // Both records are members, not locals, so that a test's onProgress callback can change
        // the one in use while the run is under way.
        start = host.startRecord(window.hwnd(), region, background);
        process = host.processRecord(window.hwnd(), region, background);
        if (junkInReservedBytes)
            for (FxContext* record : {&start, &process}) {
                // Filled after the host has built the records and before the activation starts, so
                // both calls see the junk.
                record->wReserved0 = 0xA5A5;
                std::fill(std::begin(record->abReserved23), std::end(record->abReserved23), BYTE{0xA5});
                std::fill(std::begin(record->abReserved34), std::end(record->abReserved34), BYTE{0xA5});
                std::fill(std::begin(record->abReserved46), std::end(record->abReserved46), BYTE{0xA5});
                std::fill(std::begin(record->abReserved60), std::end(record->abReserved60), BYTE{0xA5});
            }
        Activation activation(*plugin, window, start);
        // EXPECT, not ASSERT: the fatal form returns without a value, which does not compile in a
        // function returning INT.
        EXPECT_TRUE(activation.started());
        // Calls recorded while starting are dropped, so the expected lists begin with the first
        // call that process() causes.
        host.clearCalls();
        INT result = activation.process(process);
        for (const auto& call : host.calls()) EXPECT_FALSE(call.viaProcessRecord);
        return result;
    }

    static std::vector<Kind> kinds(const RecordingHost& host)
    {
        std::vector<Kind> out;
        for (const auto& c : host.calls()) out.push_back(c.kind);
        return out;
    }

    FxContext start{};
    FxContext process{};
    bool junkInReservedBytes = false;
};

TEST_F(RowDriverTest, IdentityLeavesEveryPixelOfEveryFormatUnchanged)
{
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        RecordingHost host(patternImage(7, 5, format));
        // Start from a result that differs, so the rows must really be stored.
        auto result = host.images().result().bytes();
        std::fill(result.begin(), result.end(), std::uint8_t{0});
        EXPECT_EQ(run(host, whole(host.images().source())), 1);
        EXPECT_EQ(host.images().result(), host.images().source());
    }
}

TEST_F(RowDriverTest, BytesThePlugInDoesNotReadChangeNothing)
{
    Image source = patternImage(4, 3, PixelFormat::Rgb);
    std::vector<ServiceCall> cleanCalls;
    Image cleanResult;
    {
        // This host ends with the block, so its calls and result are copied out before the second
        // run.
        RecordingHost clean(source);
        ASSERT_EQ(run(clean, whole(source)), 1);
        cleanCalls = clean.calls();
        cleanResult = clean.images().result();
    }
    RecordingHost junk(source);
    junkInReservedBytes = true;
    ASSERT_EQ(run(junk, whole(source)), 1);
    EXPECT_EQ(junk.calls(), cleanCalls);
    EXPECT_EQ(junk.images().result(), cleanResult);
}

TEST_F(RowDriverTest, RegionEndingAtTheLastCoordinateEnds)
{
    // Both ends of a region are inclusive, so 32766 to 32767 is two rows. 32767 is the largest
    // signed 16-bit value: a 16-bit row counter would wrap when stepped past it, and a loop
    // testing it against the last row would not end.
    RecordingHost host(patternImage(1, 32768, PixelFormat::Grey));
    EXPECT_EQ(run(host, Region{0, 32766, 0, 32767}), 1);
    EXPECT_EQ(probe->cRows, 2);
    EXPECT_EQ(probe->ayRows[1], 32767);
}

TEST_F(RowDriverTest, ProgressCountsEveryRowBeforeItsPixelsAndSelectionIsRestored)
{
    RecordingHost host(patternImage(5, 4, PixelFormat::Rgb));
    Region region{1, 1, 3, 3};
    ASSERT_EQ(run(host, region), 1);
    std::vector<ServiceCall> expected{{Kind::SelectImage, false, 0}};
    for (int row = 0; row < 3; ++row) {
        // Progress counts from 0 within the region, while GetPixels and PutRow get the image's own
        // y, 1 + row. For row 2 that is progress 2 of 3, then pixels at y 3.
        expected.push_back({Kind::Progress, false, row, 3, 1});
        expected.push_back({Kind::SelectImage, false, static_cast<int>(ImageHost::kSourceImage)});
        expected.push_back({Kind::GetPixels, false, 0, 1, 1 + row, 0});
        expected.push_back({Kind::SelectImage, false, static_cast<int>(ImageHost::kResultImage)});
        expected.push_back({Kind::PutRow, false, 1, 1 + row, 3, 3});
    }
    expected.push_back({Kind::SelectImage, false, 0});
    EXPECT_EQ(host.calls(), expected);
}

TEST_F(RowDriverTest, NullProcedureCallsNoService)
{
    RecordingHost host(patternImage(3, 3, PixelFormat::Rgb));
    // The activation still starts, as run() expects; it is the process call that answers 0,
    // without even selecting an image.
    probe->nMode = PROBE_NULL_PROC;
    EXPECT_EQ(run(host, whole(host.images().source())), 0);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(RowDriverTest, EmptyRegionOnlySelectsAndRestores)
{
    RecordingHost host(patternImage(3, 3, PixelFormat::Rgb));
    // The top, 2, lies below the bottom, 1, so there are no rows. That counts as success, and no
    // progress is reported.
    EXPECT_EQ(run(host, Region{0, 2, 2, 1}), 1);
    EXPECT_EQ(kinds(host), (std::vector<Kind>{Kind::SelectImage, Kind::SelectImage}));
    EXPECT_EQ(host.images().selected(), 0u);
}

TEST_F(RowDriverTest, CancelAtTheFirstRowStoresNothing)
{
    RecordingHost host(patternImage(3, 3, PixelFormat::Rgb));
    // Progress is asked before the row's pixels are fetched, so a cancel at the first call leaves
    // the probe with no row at all.
    host.cancelAtProgress = 1;
    EXPECT_EQ(run(host, whole(host.images().source())), 0);
    EXPECT_EQ(kinds(host), (std::vector<Kind>{Kind::SelectImage, Kind::Progress, Kind::SelectImage}));
    EXPECT_EQ(host.images().selected(), 0u);
    EXPECT_EQ(probe->cRows, 0);
}

TEST_F(RowDriverTest, RefusedRowStopsWithTheSelectionRestored)
{
    RecordingHost host(patternImage(3, 4, PixelFormat::Grey));
    // The second row has already been through the probe when its PutRow is refused, hence a count
    // of 2; rows 3 and 4 are not reached.
    host.refusePutRow = 2;
    EXPECT_EQ(run(host, whole(host.images().source())), 0);
    EXPECT_EQ(host.calls().back().kind, Kind::SelectImage);
    EXPECT_EQ(host.images().selected(), 0u);
    EXPECT_EQ(probe->cRows, 2);
}

TEST_F(RowDriverTest, NullSourceRowIsCountedAndSkipped)
{
    Image source = patternImage(3, 3, PixelFormat::Rgb);
    RecordingHost host(source);
    // A row without source pixels is no failure: it is still reported as progress, but neither
    // filtered nor stored, which leaves two of the three rows.
    host.nullRows = {1};
    EXPECT_EQ(run(host, whole(source)), 1);
    int progress = 0, puts = 0;
    for (const auto& c : host.calls()) {
        progress += c.kind == Kind::Progress;
        if (c.kind == Kind::PutRow) {
            EXPECT_NE(c.b, 1);
            ++puts;
        }
    }
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(puts, 2);
    EXPECT_EQ(probe->cRows, 2);
}

TEST_F(RowDriverTest, BackgroundPointerIsTheSameOnEveryRowAndHoldsTheColourAtTheStart)
{
    RecordingHost host(patternImage(2, 5, PixelFormat::Rgb));
    // A change of the record's colour during the run does not reach the rows.
    host.onProgress = [this](int call) {
        // The second progress call comes before the second row is fetched, so a driver that read
        // the record again for each row would pass on 99 from there.
        if (call == 2) process.rgbBackground[0] = process.rgbBackground[1] = process.rgbBackground[2] = 99;
    };
    ASSERT_EQ(run(host, whole(host.images().source()), {10, 20, 30}), 1);
    ASSERT_EQ(probe->cRows, 5);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(probe->alpBackground[i], probe->alpBackground[0]);
    EXPECT_EQ(probe->abBackgroundSeen[0], 10);
    EXPECT_EQ(probe->abBackgroundSeen[1], 20);
    EXPECT_EQ(probe->abBackgroundSeen[2], 30);
}

}  // namespace
}  // namespace fx::testing
