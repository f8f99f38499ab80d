// The host's images apart from any plug-in: result rows that are the source
// until stored, a source a decoder is still filling, and finished rows
// handed to a reader on another thread.
#include "host/core/image_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/host/core/probe_fixture.h"

namespace fx {
namespace {

using testing::patternImage;

constexpr int kWidth = 5;
constexpr int kHeight = 8;
constexpr Region kRegion{0, 2, kWidth - 1, 5};  // rows 2..5

using Row = std::vector<BYTE>;

Row rowOf(BYTE value, int pixels = kWidth)
{
    return Row(static_cast<std::size_t>(pixels) * 3, value);
}

Row bytesOf(std::span<const std::uint8_t> row)
{
    return {row.begin(), row.end()};
}

// A host over `source` with kRegion as its record's region.
class HostFixture {
public:
    explicit HostFixture(Image source) : host(std::move(source)) { makeRecord(); }
    HostFixture(Image& source, const RowProgress& decoded) : host(source, decoded) { makeRecord(); }

    INT store(int y, const Row& row, int x = 0)
    {
        host.selectImage(ImageHost::kResultImage);
        const int n = static_cast<int>(row.size() / 3);
        return host.putRow(x, y, n, row.data(), n);
    }
    const BYTE* read(DWORD image, int y)
    {
        host.selectImage(image);
        return host.getPixels(0, 0, y, 0);
    }

    ImageHost host;

private:
    void makeRecord() { host.makeRecord(binding_.table(), 0, kRegion, {255, 255, 255}); }
    ServiceBinding binding_{host, 0};
};

TEST(ImageHostTest, ResultRowsAreTheSourceUntilStored)
{
    const Image source = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    HostFixture f(source);
    EXPECT_TRUE(f.host.resultEqualsSource());

    ASSERT_EQ(f.store(2, rowOf(0xAA)), 1);
    // Part of a row keeps the source's pixels beside it.
    ASSERT_EQ(f.store(3, rowOf(0xBB, 2), 1), 1);
    // A row read from the result before any store holds the source's pixels.
    const BYTE* row4 = f.read(ImageHost::kResultImage, 4);
    ASSERT_NE(row4, nullptr);
    EXPECT_TRUE(std::equal(row4, row4 + source.stride(), source.row(4).begin()));
    EXPECT_FALSE(f.host.resultEqualsSource());

    const Image result = f.host.takeResult();
    for (int y = 0; y < kHeight; ++y) {
        SCOPED_TRACE(y);
        Row expected = bytesOf(source.row(y));
        if (y == 2) expected = rowOf(0xAA);
        if (y == 3) std::fill(expected.begin() + 3, expected.begin() + 9, BYTE{0xBB});
        EXPECT_EQ(bytesOf(result.row(y)), expected);
    }
}

TEST(ImageHostTest, StoringTheSourcesOwnPixelsLeavesItUnchanged)
{
    const Image source = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    HostFixture f(source);
    for (int y = kRegion.top; y <= kRegion.bottom; ++y) ASSERT_EQ(f.store(y, bytesOf(source.row(y))), 1);
    EXPECT_TRUE(f.host.resultEqualsSource());
}

// A decoder fills the source from the top while rows are asked for in any
// order: each answer waits until its row is there.
TEST(ImageHostTest, ASourceRowNotYetDecodedIsWaitedFor)
{
    const Image expected = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    Image source(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    HostFixture f(source, decoded);
    std::thread decoder([&] {
        for (int y = 0; y < kHeight; ++y) {
            std::copy(expected.row(y).begin(), expected.row(y).end(), source.row(y).begin());
            decoded.advance(y + 1);
        }
    });
    for (const int y : {6, 0, 7, 3, 3, 1}) {
        SCOPED_TRACE(y);
        const BYTE* row = f.read(ImageHost::kSourceImage, y);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(std::equal(row, row + expected.stride(), expected.row(y).begin()));
    }
    decoder.join();
}

TEST(ImageHostTest, RowsTheDecoderNeverGivesAreRefused)
{
    Image source(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    HostFixture f(source, decoded);
    decoded.advance(3);
    decoded.stop();
    EXPECT_NE(f.read(ImageHost::kSourceImage, 2), nullptr);
    EXPECT_EQ(f.read(ImageHost::kSourceImage, 3), nullptr);
    EXPECT_EQ(f.read(ImageHost::kResultImage, 4), nullptr);
    // A part of a row needs the source beside it; a whole row does not.
    EXPECT_EQ(f.store(4, rowOf(1, 2), 1), 0);
    EXPECT_EQ(f.store(4, rowOf(1)), 1);
    f.host.endRun(true);
    EXPECT_FALSE(f.host.beginFinalRead(0, kHeight));
}

// What a plug-in that said it stores its rows in order may do before the
// hand-off ends, and what ends it; the same for one that said so from its
// first read of the source.
constexpr int kSourceRead = 100;  // in `stores`: the source's top row read

struct HandOffCase {
    const char* name;
    std::vector<int> stores;  // rows stored, in order (negative: the result row -y read)
    bool broken;
    bool onceSourceRead = false;
};

void PrintTo(const HandOffCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandOffTest : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(HandOffTest, EndsAtTheFirstCallThatGoesBack)
{
    const auto& c = GetParam();
    HostFixture f(patternImage(kWidth, kHeight, PixelFormat::Rgb));
    if (c.onceSourceRead)
        f.host.handOffRowsInOrderOnceSourceRead();
    else
        f.host.handOffRowsInOrder();
    BYTE value = 0;
    for (const int y : c.stores) {
        if (y == kSourceRead)
            ASSERT_NE(f.read(ImageHost::kSourceImage, kRegion.top), nullptr);
        else if (y < 0)
            ASSERT_NE(f.read(ImageHost::kResultImage, -y), nullptr);
        else
            ASSERT_EQ(f.store(y, rowOf(++value)), 1);
    }
    EXPECT_EQ(f.host.handOffBroken(), c.broken);
    // Rows above the latest store are final while the run goes on, unless
    // the hand-off ended.
    const int latest = c.stores.empty() || c.stores.back() == kSourceRead ? kRegion.top
                                                                          : std::max(kRegion.top, c.stores.back());
    EXPECT_EQ(f.host.beginFinalRead(0, latest), !c.broken);
    if (!c.broken) f.host.endFinalRead();

    // At the end every row is final, as last stored.
    f.host.endRun(true);
    ASSERT_TRUE(f.host.beginFinalRead(0, kHeight));
    const Image result = f.host.result();
    for (int y = 0; y < kHeight; ++y) EXPECT_EQ(bytesOf(f.host.finalRow(y)), bytesOf(result.row(y))) << y;
    f.host.endFinalRead();
    EXPECT_EQ(f.store(3, rowOf(0)), 0) << "a store after the run";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffTest,
    ::testing::Values(HandOffCase{"NothingStored", {}, false}, HandOffCase{"InOrder", {2, 3, 4, 5}, false},
                      HandOffCase{"RowsSkipped", {2, 5}, false}, HandOffCase{"LatestRowAgain", {2, 3, 3, 4}, false},
                      HandOffCase{"EarlierRowAgain", {2, 3, 4, 3}, true}, HandOffCase{"AboveTheRegion", {2, 1}, true},
                      HandOffCase{"BelowTheRegion", {2, 6}, true}, HandOffCase{"ResultRead", {2, -3, 3}, true},
                      // Anything before the source is read; then in order,
                      // reading back only rows not stored since.
                      HandOffCase{"AnythingBeforeTheSourceRead", {2, 5, -3, 4, 2, kSourceRead}, false, true},
                      HandOffCase{"InOrderAfterTheSourceRead",
                                  {5, 3, -2, kSourceRead, -2, 2, -3, -5, 3, -4, 4, 5},
                                  false,
                                  true},
                      HandOffCase{"AStoredRowReadAfterTheSourceRead", {kSourceRead, 2, 3, -2}, true, true},
                      HandOffCase{"EarlierRowAgainAfterTheSourceRead", {4, kSourceRead, 2, 3, 2}, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(ImageHostTest, AFailedRunGivesNoFinalRows)
{
    HostFixture f(patternImage(kWidth, kHeight, PixelFormat::Rgb));
    f.host.handOffRowsInOrder();
    ASSERT_EQ(f.store(2, rowOf(1)), 1);
    f.host.endRun(false);
    EXPECT_FALSE(f.host.beginFinalRead(0, 1));
    EXPECT_EQ(f.store(3, rowOf(1)), 0);
}

// The three stages at once, as fx apply runs them: a decoder thread fills
// the source, this thread stores rows in order, a reader thread takes each
// band of rows once it is final. What it reads is what was stored last.
TEST(ImageHostTest, AReaderTakesRowsBehindTheStores)
{
    const Image expected = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    Image source(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    HostFixture f(source, decoded);
    f.host.handOffRowsInOrder();
    std::thread decoder([&] {
        for (int y = 0; y < kHeight; ++y) {
            std::copy(expected.row(y).begin(), expected.row(y).end(), source.row(y).begin());
            decoded.advance(y + 1);
        }
    });
    std::vector<Row> seen(kHeight);
    bool allHeld = true;
    std::thread reader([&] {
        for (int top = 0; top < kHeight; top += 2) {
            if (!f.host.beginFinalRead(top, 2)) {
                allHeld = false;
                return;
            }
            for (int y = top; y < top + 2; ++y) seen[static_cast<std::size_t>(y)] = bytesOf(f.host.finalRow(y));
            f.host.endFinalRead();
        }
    });
    for (int y = kRegion.top; y <= kRegion.bottom; ++y) {
        const BYTE* row = f.read(ImageHost::kSourceImage, y);
        ASSERT_NE(row, nullptr);
        Row inverted(row, row + expected.stride());
        for (BYTE& b : inverted) b = static_cast<BYTE>(~b);
        ASSERT_EQ(f.store(y, inverted), 1);
    }
    f.host.endRun(true);
    reader.join();
    decoder.join();
    ASSERT_TRUE(allHeld);
    for (int y = 0; y < kHeight; ++y) {
        Row want = bytesOf(expected.row(y));
        if (y >= kRegion.top && y <= kRegion.bottom)
            for (BYTE& b : want) b = static_cast<BYTE>(~b);
        EXPECT_EQ(seen[static_cast<std::size_t>(y)], want) << y;
    }
}

}  // namespace
}  // namespace fx
