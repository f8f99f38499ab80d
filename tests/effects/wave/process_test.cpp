// Wave's _FXPROCESS through the real plug-in and a recording host: the
// settings are made on the plug-in's own panel, and every result is held
// against positions computed here from the wave tables written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "effects/wave/wave_ids.h"
#include "host/core/activation.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/effects/wave/wave_tables.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

using Kind = ServiceCall::Kind;

// A pattern in which every pixel of a row differs from the others.
Image patternImage(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    auto bytes = image.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    if (format == PixelFormat::Rgb555)
        for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x7F;
    return image;
}

WORD wordAt(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

void setWord(Image& image, int x, int y, WORD w)
{
    std::uint8_t* p = image.pixel(x, y);
    p[0] = static_cast<std::uint8_t>(w & 0xFF);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

// An offset by phase: (y - top) mod 50 for the row's sideways offset,
// (x - left) mod 50 for the column's vertical one.
using OffsetOf = std::function<int(int phase)>;
const OffsetOf kNone = [](int) { return 0; };

OffsetOf fromTable(const std::array<INT, 50>& table)
{
    return [&table](int phase) { return table[static_cast<std::size_t>(phase)]; };
}

// Square offsets of an amplitude: minus half of it over the first and the
// last quarter of the period, plus half in the middle.
OffsetOf square(int amplitude)
{
    return [amplitude](int phase) { return phase < 12 || phase >= 38 ? -(amplitude / 2) : amplitude / 2; };
}

// The result the run must leave: inside the region each pixel is the source
// pixel at the displaced position, clamped to the region (15-bit words lose
// bit 15); outside it, what the result held before.
Image expectedResult(const Image& source, const Image& before, const Region& r, const OffsetOf& rowOffset,
                     const OffsetOf& columnOffset)
{
    Image out = before;
    const int bpp = source.bytesPerPixel();
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            const int sx = std::clamp(x + rowOffset((y - r.top) % 50), r.left, r.right);
            const int sy = std::clamp(y + columnOffset((x - r.left) % 50), r.top, r.bottom);
            std::copy_n(source.pixel(sx, sy), bpp, out.pixel(x, y));
            if (source.format() == PixelFormat::Rgb555) out.pixel(x, y)[1] &= 0x7F;
        }
    return out;
}

class WaveProcessTest : public ::testing::Test {
protected:
    // Opens the panel for a host holding `source`; the settings are the
    // panel's defaults until the test works the panel. The result image
    // starts out blank so that every stored row shows.
    void open(Image source)
    {
        plugin = std::make_unique<Plugin>(WAVE_PLUGIN_PATH);
        host = std::make_unique<RecordingHost>(std::move(source));
        std::fill(host->images().result().bytes().begin(), host->images().result().bytes().end(), std::uint8_t{0});
        start = host->startRecord(window.hwnd(), whole());
        activation = std::make_unique<Activation>(*plugin, window, start);
        ASSERT_TRUE(activation->started());
    }
    void TearDown() override
    {
        activation.reset();
        host.reset();
        plugin.reset();
    }

    Region whole() const
    {
        const Image& s = host->images().source();
        return {0, 0, s.width() - 1, s.height() - 1};
    }
    HWND item(int id) const { return GetDlgItem(activation->panel(), id); }
    void click(int id) { ASSERT_TRUE(tsl::clickButton(item(id))); }
    void drag(int amplitude) { ASSERT_TRUE(tsl::dragSlider(item(ID_AMPLITUDE), static_cast<int16_t>(amplitude))); }

    // _FXPROCESS with a record of its own for `region`, whose services must
    // never be called; the host's selection before the run must be back after.
    INT run(const Region& region, std::array<BYTE, 3> background = {255, 255, 255})
    {
        process = host->processRecord(window.hwnd(), region, background);
        host->images().selectImage(ImageHost::kResultImage);
        host->clearCalls();
        const INT result = activation->process(process);
        for (const auto& call : host->calls()) EXPECT_FALSE(call.viaProcessRecord);
        EXPECT_EQ(host->images().selected(), ImageHost::kResultImage) << "the selection is restored";
        if (!host->calls().empty()) {
            EXPECT_EQ(host->calls().front(), (ServiceCall{Kind::SelectImage, false, 0}));
            EXPECT_EQ(host->calls().back(),
                      (ServiceCall{Kind::SelectImage, false, static_cast<int>(ImageHost::kResultImage)}));
        }
        return result;
    }

    const Image& source() const { return host->images().source(); }
    const Image& result() const { return host->images().result(); }
    Image blank() const
    {
        Image b = source();
        std::fill(b.bytes().begin(), b.bytes().end(), std::uint8_t{0});
        return b;
    }
    int rowsStored() const
    {
        return static_cast<int>(std::count_if(host->calls().begin(), host->calls().end(),
                                              [](const ServiceCall& c) { return c.kind == Kind::PutRow; }));
    }

    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<RecordingHost> host;
    FxContext start{};
    FxContext process{};
    std::unique_ptr<Activation> activation;
};

TEST_F(WaveProcessTest, DefaultsShiftEachRowSidewaysBySmoothOffsetsRepeatingEveryFiftyRows)
{
    open(patternImage(130, 160, PixelFormat::Rgb));
    // The phase starts at the region's corner, not the image's.
    const Region region{2, 3, 121, 157};
    ASSERT_EQ(run(region), 1);
    EXPECT_EQ(result(), expectedResult(source(), blank(), region, fromTable(wave_test::kSmooth50), kNone));

    auto readsFrom = [&](int x, int y, int sx) {
        return std::equal(result().pixel(x, y), result().pixel(x, y) + 3, source().pixel(sx, y));
    };
    const int x = 60;
    EXPECT_TRUE(readsFrom(x, region.top, x)) << "the top row is not shifted";
    for (int period : {0, 50, 100}) {
        SCOPED_TRACE(period);
        EXPECT_TRUE(readsFrom(x, region.top + period + 1, x + 6));
        EXPECT_TRUE(readsFrom(x, region.top + period + 12, x + 49));
        EXPECT_TRUE(readsFrom(x, region.top + period + 26, x - 6));
    }
    // Reads beyond the right edge take the edge column.
    EXPECT_TRUE(readsFrom(region.right - 3, region.top + 12, region.right));

    // A second run with the same settings gives the same result.
    const Image first = result();
    ASSERT_EQ(run(region), 1);
    EXPECT_EQ(result(), first);
}

// Rows shifted by more than, as much as and less than the region is wide, in
// every format: the edge pixel repeats where the shift runs out.
TEST_F(WaveProcessTest, RowsShiftedAcrossNarrowAndWideRegionsRepeatTheEdgePixel)
{
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey})
        for (int width : {2, 3, 7, 49, 50, 51, 52, 120}) {
            SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(format) << ", width " << width);
            Image image = patternImage(width + 4, 60, format);
            // Bit 15 set in every source word: no result word keeps it.
            if (format == PixelFormat::Rgb555)
                for (std::size_t i = 1; i < image.bytes().size(); i += 2) image.bytes()[i] |= 0x80;
            TearDown();  // one activation at a time holds the service slots
            open(std::move(image));
            click(ID_SQUARE);
            drag(100);
            const Region region{2, 1, width + 1, 58};
            ASSERT_EQ(run(region), 1);
            EXPECT_EQ(result(), expectedResult(source(), blank(), region, square(100), kNone));
        }
}

TEST_F(WaveProcessTest, HorizontalSquareMovesColumnsByTwentyFiveClampedAtTopAndBottom)
{
    open(patternImage(125, 80, PixelFormat::Grey));
    click(ID_HORIZONTAL);
    click(ID_SQUARE);
    const Region region{4, 6, 118, 75};
    ASSERT_EQ(run(region), 1);
    EXPECT_EQ(result(), expectedResult(source(), blank(), region, kNone, square(50)));

    auto readsFrom = [&](int x, int y, int sy) { return *result().pixel(x, y) == *source().pixel(x, sy); };
    const int y = region.top + 30;
    for (int period : {0, 50, 100}) {
        const int left = region.left + period;
        SCOPED_TRACE(period);
        EXPECT_TRUE(readsFrom(left, y, y - 25));
        EXPECT_TRUE(readsFrom(left + 11, y, y - 25));
        if (left + 37 > region.right) continue;
        EXPECT_TRUE(readsFrom(left + 12, y, y + 25));
        EXPECT_TRUE(readsFrom(left + 37, y, y + 25));
        EXPECT_TRUE(readsFrom(left + 38, y, y - 25));
        EXPECT_TRUE(readsFrom(left + 49, y, y - 25));
    }
    EXPECT_TRUE(readsFrom(region.left, region.top + 3, region.top)) << "clamped to the top row";
    EXPECT_TRUE(readsFrom(region.left + 20, region.bottom - 3, region.bottom)) << "clamped to the bottom row";
}

TEST_F(WaveProcessTest, TriangularRowsFollowTheTriangularOffsets)
{
    open(patternImage(140, 60, PixelFormat::Rgb));
    click(ID_TRIANGULAR);
    drag(100);
    ASSERT_EQ(run(whole()), 1);
    EXPECT_EQ(result(), expectedResult(source(), blank(), whole(), fromTable(wave_test::kTriangular100), kNone));
}

TEST_F(WaveProcessTest, AmplitudeOneReturnsTheSourceInEveryFormatAndShape)
{
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb}) {
        Image source = patternImage(61, 55, format);
        if (format == PixelFormat::Rgb555) {
            setWord(source, 0, 0, 0x861F);
            setWord(source, 1, 0, 0xFFFF);
            setWord(source, 2, 0, 0x7FFF);
            setWord(source, 3, 0, 0x0421);
        }
        open(source);
        drag(1);
        Image expected = source;
        if (format == PixelFormat::Rgb555)
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) expected.pixel(x, y)[1] &= 0x7F;
        for (int direction : {ID_HORIZONTAL, ID_VERTICAL})
            for (int shape : {ID_SMOOTH, ID_SQUARE, ID_TRIANGULAR}) {
                SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(format) << ", direction "
                                                  << direction << ", shape " << shape);
                click(direction);
                click(shape);
                ASSERT_EQ(run(whole()), 1);
                EXPECT_EQ(result(), expected);
            }
        if (format == PixelFormat::Rgb555) {
            EXPECT_EQ(wordAt(result(), 0, 0), 0x061F) << "(0xFF, 0x80, 0x08) is stored as 0x061F";
            EXPECT_EQ(wordAt(result(), 1, 0), 0x7FFF);
            EXPECT_EQ(wordAt(result(), 2, 0), 0x7FFF);
            EXPECT_EQ(wordAt(result(), 3, 0), 0x0421);
        }
        TearDown();
    }
}

TEST_F(WaveProcessTest, OnePixelWideRegionGivesItsOwnColumnBack)
{
    open(patternImage(9, 70, PixelFormat::Rgb));
    const Region region{5, 0, 5, 69};
    ASSERT_EQ(run(region), 1);
    Image expected = blank();
    for (int y = 0; y < 70; ++y) std::copy_n(source().pixel(5, y), 3, expected.pixel(5, y));
    EXPECT_EQ(result(), expected);
}

TEST_F(WaveProcessTest, DisplacedReadsNearTheLastCoordinateClampInsteadOfWrapping)
{
    {
        // Columns up to 32767: the rows' offsets push reads past it.
        open(patternImage(32768, 14, PixelFormat::Grey));
        const Region region{32700, 0, 32767, 13};
        ASSERT_EQ(run(region), 1);
        EXPECT_EQ(result(), expectedResult(source(), blank(), region, fromTable(wave_test::kSmooth50), kNone));
        EXPECT_EQ(*result().pixel(32767, 12), *source().pixel(32767, 12));
        TearDown();
    }
    {
        // Rows up to 32767: the run ends, and the columns' offsets clamp.
        open(patternImage(60, 32768, PixelFormat::Grey));
        click(ID_HORIZONTAL);
        const Region region{0, 32700, 59, 32767};
        ASSERT_EQ(run(region), 1);
        EXPECT_EQ(result(), expectedResult(source(), blank(), region, kNone, fromTable(wave_test::kSmooth50)));
        EXPECT_EQ(*result().pixel(12, 32767), *source().pixel(12, 32767));
    }
}

TEST_F(WaveProcessTest, CallsInOrderAndTheHostAskedForARowOnlyWhenItChanges)
{
    open(patternImage(6, 5, PixelFormat::Rgb));
    const Region region{1, 1, 4, 3};
    ASSERT_EQ(run(region), 1);
    const int src = static_cast<int>(ImageHost::kSourceImage), dst = static_cast<int>(ImageHost::kResultImage);
    std::vector<ServiceCall> expected{
        {Kind::SelectImage, false, 0}, {Kind::SelectImage, false, src}, {Kind::GetPixels, false, 0, 1, 1, 0}};
    for (int row = 0; row < 3; ++row) {
        expected.push_back({Kind::Progress, false, row, 3, 1});
        expected.push_back({Kind::SelectImage, false, src});
        // The top row is the one the cache fetched at the start.
        if (row > 0) expected.push_back({Kind::GetPixels, false, 0, 1, 1 + row, 0});
        expected.push_back({Kind::SelectImage, false, dst});
        expected.push_back({Kind::PutRow, false, 1, 1 + row, 4, 4});
    }
    expected.push_back({Kind::SelectImage, false, dst});
    EXPECT_EQ(host->calls(), expected);
}

TEST_F(WaveProcessTest, CancelBeforeTheFirstRowStoresNothing)
{
    open(patternImage(20, 10, PixelFormat::Rgb));
    host->cancelAtProgress = 1;
    EXPECT_EQ(run(whole()), 0);
    const auto& calls = host->calls();
    const auto progress =
        std::find_if(calls.begin(), calls.end(), [](const ServiceCall& c) { return c.kind == Kind::Progress; });
    ASSERT_NE(progress, calls.end());
    EXPECT_EQ(*progress, (ServiceCall{Kind::Progress, false, 0, 10, 1}));
    EXPECT_EQ(progress + 2, calls.end()) << "only the selection is restored after it";
    EXPECT_EQ(rowsStored(), 0);
    EXPECT_EQ(result(), blank());
}

TEST_F(WaveProcessTest, CancelLaterKeepsTheRowsStoredBefore)
{
    open(patternImage(20, 10, PixelFormat::Grey));
    host->cancelAtProgress = 4;
    EXPECT_EQ(run(whole()), 0);
    EXPECT_EQ(rowsStored(), 3);
    const Image all = expectedResult(source(), blank(), whole(), fromTable(wave_test::kSmooth50), kNone);
    Image expected = blank();
    for (int y = 0; y < 3; ++y) std::copy_n(all.row(y).data(), all.stride(), expected.row(y).data());
    EXPECT_EQ(result(), expected);
}

TEST_F(WaveProcessTest, RefusedRowEndsTheRunAndTheRowsAboveStayStored)
{
    open(patternImage(30, 12, PixelFormat::Rgb555));
    host->refusePutRow = 4;
    EXPECT_EQ(run(whole()), 0);
    EXPECT_EQ(rowsStored(), 4);
    EXPECT_EQ(host->calls().back().kind, Kind::SelectImage);
    const Image all = expectedResult(source(), blank(), whole(), fromTable(wave_test::kSmooth50), kNone);
    Image expected = blank();
    for (int y = 0; y < 3; ++y) std::copy_n(all.row(y).data(), all.stride(), expected.row(y).data());
    EXPECT_EQ(result(), expected);
}

// A row the host gives no pixels for reads as the background colour, which is
// stored by the format's rule rather than leaving the previous row's pixels.
TEST_F(WaveProcessTest, RowWithoutPixelsIsStoredAsTheBackgroundByTheFormatsRule)
{
    struct Case {
        PixelFormat format;
        std::array<BYTE, 3> background;
        std::vector<std::uint8_t> pixel;
    };
    const Case cases[] = {
        {PixelFormat::Grey, {10, 200, 30}, {105}},
        {PixelFormat::Rgb555, {0xFF, 0x80, 0x08}, {0x1F, 0x06}},
        {PixelFormat::Rgb, {10, 200, 30}, {10, 200, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        open(patternImage(12, 5, c.format));
        host->nullRows = {2};
        ASSERT_EQ(run(whole(), c.background), 1);
        Image expected = expectedResult(source(), blank(), whole(), fromTable(wave_test::kSmooth50), kNone);
        for (int x = 0; x < 12; ++x) std::copy(c.pixel.begin(), c.pixel.end(), expected.pixel(x, 2));
        EXPECT_EQ(result(), expected);
        TearDown();
    }
}

TEST_F(WaveProcessTest, NothingRunsWithoutAPanelOrWithAnUnknownFormat)
{
    Image image = patternImage(4, 4, PixelFormat::Rgb);
    {
        // Never started: no record to call through.
        Plugin fresh(WAVE_PLUGIN_PATH);
        RecordingHost bare(image);
        FxContext record = bare.startRecord(window.hwnd(), Region{0, 0, 3, 3});
        EXPECT_EQ(fresh.process(&record), 0);
        EXPECT_TRUE(bare.calls().empty());
    }
    {
        // A start that made no panel left the settings unset.
        Plugin fresh(WAVE_PLUGIN_PATH);
        RecordingHost bare(image);
        FxContext record = bare.startRecord(window.hwnd(), Region{0, 0, 3, 3});
        win16::failNextMakeProcInstance();
        ASSERT_EQ(fresh.start(&record), 0);
        EXPECT_EQ(fresh.process(&record), 0);
        EXPECT_TRUE(bare.calls().empty());
        fresh.end(&record);
    }
    open(image);
    for (INT bpp : {0, 4, -1}) {
        SCOPED_TRACE(bpp);
        FxContext record = host->processRecord(window.hwnd(), whole());
        record.nBytesPerPixel = bpp;
        host->clearCalls();
        EXPECT_EQ(activation->process(record), 0);
        EXPECT_TRUE(host->calls().empty());
    }
    EXPECT_EQ(result(), blank());
}

}  // namespace
}  // namespace fx::testing
