// The source pixel cache against a recording host: which reads ask the host
// for a row, what each read answers, and how the counters move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "tests/host/core/recording_host.h"

// The framework's activation code names the effect's dialog procedure; this
// test never opens a panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace fx::testing {
namespace {

using Kind = ServiceCall::Kind;
using Rgb = std::array<BYTE, 3>;

constexpr Rgb kBackground{10, 20, 30};

// Distinct pixels: in every format, pixel (x, y) differs from its neighbours
// and from the background.
Image numberedImage(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE v = static_cast<BYTE>(100 + 10 * y + x);
            StorePixelChannels(image.pixel(x, y), static_cast<INT>(format), v, static_cast<BYTE>(v + 1),
                               static_cast<BYTE>(v + 2));
        }
    return image;
}

Rgb channelsOf(const Image& image, int x, int y)
{
    Rgb c{};
    ReadPixelChannels(image.pixel(x, y), image.bytesPerPixel(), c.data());
    return c;
}

// One cache run: the host's record is the active one and the source image is
// selected, as an effect's processing has it before it starts the cache.
class SourceCacheTest : public ::testing::Test {
protected:
    void start(Image source, Region region)
    {
        host.emplace(std::move(source));
        record = host->startRecord(0, region, kBackground);
        lpActiveContext = &record;
        record.lpfnSelectImage(record.dwSourceImage);
        host->clearCalls();
        SourceCacheInit(record.nBytesPerPixel, record.rcRegion.left, record.rcRegion.top, record.rcRegion.right,
                        record.rcRegion.bottom, record.rgbBackground);
    }
    void TearDown() override { lpActiveContext = nullptr; }

    // Reads (x, y); the result and the channels.
    std::pair<INT, Rgb> read(int x, int y)
    {
        Rgb out{0xEE, 0xEE, 0xEE};
        INT result = Cache_Get_RGB(static_cast<INT>(x), static_cast<INT>(y), out.data());
        return {result, out};
    }

    // The rows of the GetPixels calls since the last clearCalls, checking that
    // each asked for the region's left column with the two zeros.
    std::vector<int> fetchedRows() const
    {
        std::vector<int> rows;
        for (const auto& c : host->calls()) {
            EXPECT_EQ(c.kind, Kind::GetPixels);
            EXPECT_EQ(c.a, 0);
            EXPECT_EQ(c.b, record.rcRegion.left);
            EXPECT_EQ(c.d, 0);
            rows.push_back(c.c);
        }
        return rows;
    }

    std::optional<RecordingHost> host;
    FxContext record{};
};

TEST_F(SourceCacheTest, InitFetchesTheTopRowAndResetsTheCounters)
{
    start(numberedImage(5, 4, PixelFormat::Rgb), Region{0, 0, 4, 3});
    read(0, 2);
    start(numberedImage(6, 5, PixelFormat::Rgb), Region{1, 2, 4, 3});
    EXPECT_EQ(fetchedRows(), std::vector<int>{2});
    EXPECT_EQ(nCacheRow, 2);
    EXPECT_EQ(dwCacheCalls, 0u);
    EXPECT_EQ(dwCacheMisses, 0u);
}

TEST_F(SourceCacheTest, FirstReadOnTheTopRowIsAHit)
{
    start(numberedImage(6, 5, PixelFormat::Rgb), Region{1, 2, 4, 3});
    host->clearCalls();
    auto [result, c] = read(3, 2);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(c, channelsOf(host->images().source(), 3, 2));
    EXPECT_EQ(dwCacheCalls, 1u);
    EXPECT_EQ(dwCacheMisses, 0u);
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(SourceCacheTest, RowOutsideReadsTheBackgroundWithoutAskingAndKeepsTheHeldRow)
{
    start(numberedImage(6, 6, PixelFormat::Rgb), Region{1, 2, 4, 4});
    ASSERT_EQ(read(2, 3).first, 1);  // row 3 is now held
    host->clearCalls();
    for (int y : {1, 5, -1}) {
        SCOPED_TRACE(y);
        DWORD dwMisses = dwCacheMisses;
        auto [result, c] = read(2, y);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c, kBackground);
        EXPECT_EQ(dwCacheMisses, dwMisses + 1);
    }
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(nCacheRow, 3);
    DWORD dwMisses = dwCacheMisses;
    EXPECT_EQ(read(4, 3), std::make_pair(INT{1}, channelsOf(host->images().source(), 4, 3)));
    EXPECT_EQ(dwCacheMisses, dwMisses);
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(SourceCacheTest, ColumnOutsideOnAnotherRowFetchesThatRowFirst)
{
    start(numberedImage(6, 5, PixelFormat::Rgb), Region{1, 1, 4, 3});
    for (int x : {0, 5}) {
        SCOPED_TRACE(x);
        int y = x == 0 ? 2 : 3;
        host->clearCalls();
        DWORD dwMisses = dwCacheMisses;
        auto [result, c] = read(x, y);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c, kBackground);
        EXPECT_EQ(fetchedRows(), std::vector<int>{y});
        EXPECT_EQ(dwCacheMisses, dwMisses + 1);
        // The row fetched stays held.
        host->clearCalls();
        EXPECT_EQ(read(1, y), std::make_pair(INT{1}, channelsOf(host->images().source(), 1, y)));
        EXPECT_EQ(dwCacheMisses, dwMisses + 1);
        EXPECT_TRUE(host->calls().empty());
    }
    // Column outside on the held row: no host call, no miss.
    DWORD dwMisses = dwCacheMisses;
    EXPECT_EQ(read(5, 3), std::make_pair(INT{0}, kBackground));
    EXPECT_EQ(dwCacheMisses, dwMisses);
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(SourceCacheTest, AlternatingRowsMissEveryTimeAndEachAsksTheHost)
{
    start(numberedImage(4, 4, PixelFormat::Rgb555), Region{0, 0, 3, 3});
    host->clearCalls();
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) {
        int y = i % 2 == 0 ? 1 : 2;
        int x = i % 4;
        EXPECT_EQ(read(x, y), std::make_pair(INT{1}, channelsOf(host->images().source(), x, y)));
        expected.push_back(y);
    }
    EXPECT_EQ(fetchedRows(), expected);
    EXPECT_EQ(dwCacheCalls, 6u);
    EXPECT_EQ(dwCacheMisses, 6u);
}

TEST_F(SourceCacheTest, EveryFormatReadsAsThreeChannels)
{
    struct Case {
        PixelFormat format;
        std::vector<BYTE> pixel;
        Rgb channels;
    } cases[] = {
        {PixelFormat::Rgb, {7, 128, 250}, {7, 128, 250}},     {PixelFormat::Grey, {0}, {0, 0, 0}},
        {PixelFormat::Grey, {105}, {105, 105, 105}},          {PixelFormat::Grey, {255}, {255, 255, 255}},
        {PixelFormat::Rgb555, {0xFF, 0x7F}, {255, 255, 255}},  // 0x7FFF
        {PixelFormat::Rgb555, {0x21, 0x04}, {8, 8, 8}},        // 0x0421
        {PixelFormat::Rgb555, {0x1F, 0x00}, {255, 0, 0}},      // channel 0 in the low bits
        {PixelFormat::Rgb555, {0xE0, 0x03}, {0, 255, 0}},     {PixelFormat::Rgb555, {0x00, 0x7C}, {0, 0, 255}},
        {PixelFormat::Rgb555, {0x3E, 0xF8}, {240, 8, 240}},  // bit 15 set: not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.format) << ": " << int(c.pixel[0]));
        Image image(3, 2, c.format);
        std::copy(c.pixel.begin(), c.pixel.end(), image.pixel(2, 1));
        start(std::move(image), Region{1, 0, 2, 1});
        EXPECT_EQ(read(2, 1), std::make_pair(INT{1}, c.channels));
    }
}

TEST(Expand555, ExpandsEachFieldAndIgnoresBit15)
{
    struct Case {
        WORD w;
        Rgb channels;
    } cases[] = {
        {0x7FFF, {255, 255, 255}}, {0xFFFF, {255, 255, 255}}, {0x0421, {8, 8, 8}},
        {0x8421, {8, 8, 8}},       {0x0000, {0, 0, 0}},       {0x8000, {0, 0, 0}},
        {0x001E, {240, 0, 0}},     {0x03C1, {8, 240, 0}},     {0x7840, {0, 16, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        Rgb out{0xEE, 0xEE, 0xEE};
        Expand555(c.w, out.data());
        EXPECT_EQ(out, c.channels);
    }
}

TEST_F(SourceCacheTest, BackgroundIsTheColourAtInit)
{
    start(numberedImage(3, 3, PixelFormat::Rgb), Region{0, 0, 2, 2});
    record.rgbBackground[0] = record.rgbBackground[1] = record.rgbBackground[2] = 99;
    EXPECT_EQ(read(3, 0), std::make_pair(INT{0}, kBackground));
    EXPECT_EQ(read(0, 7), std::make_pair(INT{0}, kBackground));
}

TEST_F(SourceCacheTest, RowWithoutPixelsReadsAsOutsideAndIsAskedForAgain)
{
    Image source = numberedImage(4, 4, PixelFormat::Rgb);
    start(source, Region{0, 0, 3, 3});
    host->nullRows = {2};
    ASSERT_EQ(read(1, 1).first, 1);  // row 1 held
    host->clearCalls();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read(1, 2), std::make_pair(INT{0}, kBackground));
        EXPECT_EQ(read(9, 2), std::make_pair(INT{0}, kBackground));
    }
    EXPECT_EQ(fetchedRows(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(dwCacheCalls, 5u);
    EXPECT_EQ(dwCacheMisses, 5u);
    // The row held before stays held.
    host->clearCalls();
    EXPECT_EQ(read(3, 1), std::make_pair(INT{1}, channelsOf(source, 3, 1)));
    EXPECT_TRUE(host->calls().empty());
    // Once the host gives the row, it is read and held.
    host->nullRows.clear();
    EXPECT_EQ(read(0, 2), std::make_pair(INT{1}, channelsOf(source, 0, 2)));
    EXPECT_EQ(read(3, 2), std::make_pair(INT{1}, channelsOf(source, 3, 2)));
    EXPECT_EQ(fetchedRows(), std::vector<int>{2});
    EXPECT_EQ(dwCacheMisses, 6u);
}

TEST_F(SourceCacheTest, TopRowWithoutPixelsAtInitIsAskedForAtTheFirstRead)
{
    Image source = numberedImage(3, 3, PixelFormat::Grey);
    host.emplace(source);
    host->nullRows = {0};
    record = host->startRecord(0, Region{0, 0, 2, 2}, kBackground);
    lpActiveContext = &record;
    record.lpfnSelectImage(record.dwSourceImage);
    SourceCacheInit(record.nBytesPerPixel, 0, 0, 2, 2, record.rgbBackground);
    host->clearCalls();
    EXPECT_EQ(read(1, 0), std::make_pair(INT{0}, kBackground));
    host->nullRows.clear();
    EXPECT_EQ(read(2, 0), std::make_pair(INT{1}, channelsOf(source, 2, 0)));
    EXPECT_EQ(read(0, 0), std::make_pair(INT{1}, channelsOf(source, 0, 0)));
    EXPECT_EQ(fetchedRows(), (std::vector<int>{0, 0}));
    EXPECT_EQ(dwCacheCalls, 3u);
    EXPECT_EQ(dwCacheMisses, 2u);
}

TEST_F(SourceCacheTest, RegionWithNoRowsHoldsNoRowAndReadsAsOutside)
{
    start(numberedImage(3, 3, PixelFormat::Rgb), Region{0, 2, 2, 1});
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(read(1, 2), std::make_pair(INT{0}, kBackground));
    EXPECT_EQ(read(1, 1), std::make_pair(INT{0}, kBackground));
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(dwCacheMisses, 2u);
}

// The last pixel of a 32767-pixel row lies beyond 64 KB in the 3-byte format;
// its offset must not wrap. Only the last pixel is set, so a wrapped offset
// reads zeros.
TEST_F(SourceCacheTest, LastPixelOfTheWidestRowIsReadWhereItIs)
{
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey}) {
        SCOPED_TRACE(static_cast<int>(format));
        Image image(32767, 1, format);
        StorePixelChannels(image.pixel(32766, 0), static_cast<INT>(format), 240, 240, 240);
        start(std::move(image), Region{0, 0, 32766, 0});
        EXPECT_EQ(read(32766, 0), std::make_pair(INT{1}, Rgb{240, 240, 240}));
        EXPECT_EQ(read(32765, 0), std::make_pair(INT{1}, Rgb{0, 0, 0}));
        EXPECT_EQ(read(32767, 0), std::make_pair(INT{0}, kBackground));
    }
}

}  // namespace
}  // namespace fx::testing

namespace fx::testing {
namespace {

// The held row shifted: every pixel is what a read of the clamped column
// gives, stored by the format's rule; no host call, no read counted.
TEST_F(SourceCacheTest, ShiftedHeldRowIsTheClampedReadsStoredByTheFormatsRule)
{
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey})
        for (int width : {1, 2, 5}) {
            Image image = numberedImage(width + 3, 3, format);
            // Bit 15 set in the source words: no stored word keeps it.
            if (format == PixelFormat::Rgb555)
                for (std::size_t i = 1; i < image.bytes().size(); i += 2) image.bytes()[i] |= 0x80;
            const Region region{1, 0, width, 2};
            start(image, region);
            ASSERT_EQ(read(1, 1).first, 1);  // holds row 1
            for (LONG offset = -7; offset <= 7; ++offset) {
                SCOPED_TRACE(::testing::Message()
                             << static_cast<int>(format) << ", width " << width << ", offset " << offset);
                const int bpp = bytesPerPixel(format);
                std::vector<BYTE> out(static_cast<std::size_t>(width * bpp) + 4, 0xEE);
                host->clearCalls();
                const DWORD calls = dwCacheCalls;
                CacheShiftedHeldRow(out.data(), offset);
                EXPECT_TRUE(host->calls().empty());
                EXPECT_EQ(dwCacheCalls, calls);
                std::vector<BYTE> want(out.size(), 0xEE);
                for (int x = region.left; x <= region.right; ++x) {
                    const int sx = std::clamp(x + static_cast<int>(offset), region.left, region.right);
                    const Rgb c = channelsOf(image, sx, 1);
                    StorePixelChannels(want.data() + (x - region.left) * bpp, static_cast<INT>(bpp), c[0], c[1], c[2]);
                }
                EXPECT_EQ(out, want);
            }
        }
}

}  // namespace
}  // namespace fx::testing
