// The hand-off of result rows to a reader on another thread: which calls of
// the plug-in's thread end it, which rows are final, and readers waiting
// while the plug-in's thread stores.
#include "host/core/row_hand_off.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace fx {
namespace {

constexpr int kHeight = 8;
constexpr int kTop = 2;  // the region: rows 2..5
constexpr int kBottom = 5;

// What the plug-in's thread does, in order.
struct Call {
    enum Kind { Store, ReadResult, ReadSource } kind;
    int y = 0;
};
Call store(int y)
{
    return {Call::Store, y};
}
Call readResult(int y)
{
    return {Call::ReadResult, y};
}
constexpr Call kReadSource{Call::ReadSource, kTop};

struct CallsCase {
    const char* name;
    bool onceSourceRead;
    std::vector<Call> calls;
    int finalRows;  // rows 0..finalRows-1 final while the run goes on; -1: the hand-off ended
};

void PrintTo(const CallsCase& c, std::ostream* os)
{
    *os << c.name;
}

void play(RowHandOff& handOff, const std::vector<Call>& calls)
{
    for (const Call& call : calls) {
        switch (call.kind) {
        case Call::Store:
            ASSERT_TRUE(handOff.mayStore(call.y));
            handOff.stored(call.y);
            break;
        case Call::ReadResult: ASSERT_TRUE(handOff.resultRead(call.y)); break;
        case Call::ReadSource: handOff.sourceRead(); break;
        }
    }
}

class CallsTest : public ::testing::TestWithParam<CallsCase> {};

void handOffAndPlay(RowHandOff& handOff, const CallsCase& c)
{
    handOff.setRegion(kTop, kBottom);
    if (c.onceSourceRead)
        handOff.handOffRowsInOrderOnceSourceRead();
    else
        handOff.handOffRowsInOrder();
    play(handOff, c.calls);
}

TEST_P(CallsTest, RowsAreFinalUntilACallGoesBack)
{
    const auto& c = GetParam();
    RowHandOff handOff;
    handOffAndPlay(handOff, c);
    EXPECT_EQ(handOff.broken(), c.finalRows < 0);
    if (c.finalRows < 0) {
        EXPECT_FALSE(handOff.beginRead(0, 1));
        return;
    }
    if (c.finalRows > 0) {
        ASSERT_TRUE(handOff.beginRead(0, c.finalRows));
        handOff.endRead();
    }
    // One row more is waited for, until the run fails. A little time lets a
    // reader that does not wait come back first.
    auto oneMore = std::async(std::launch::async, [&] { return handOff.beginRead(0, c.finalRows + 1); });
    oneMore.wait_for(std::chrono::milliseconds(20));
    handOff.endRun(false);
    EXPECT_FALSE(oneMore.get());
}

TEST_P(CallsTest, AtTheEndEveryRowIsFinal)
{
    RowHandOff handOff;
    handOffAndPlay(handOff, GetParam());
    handOff.endRun(true);
    ASSERT_TRUE(handOff.beginRead(0, kHeight));
    handOff.endRead();
    EXPECT_FALSE(handOff.mayStore(kTop));
    EXPECT_FALSE(handOff.resultRead(kTop));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallsTest,
    ::testing::Values(
        // Rows above the region are final from the start; a stored row's
        // rows above it once it is stored.
        CallsCase{"NothingStored", false, {}, kTop},
        CallsCase{"InOrder", false, {store(2), store(3), store(4), store(5)}, 5},
        CallsCase{"RowsSkipped", false, {store(2), store(5)}, 5},
        CallsCase{"LatestRowAgain", false, {store(2), store(3), store(3), store(4)}, 4},
        CallsCase{"SourceReadsChangeNothing", false, {store(2), kReadSource, store(3)}, 3},
        CallsCase{"EarlierRowAgain", false, {store(2), store(3), store(4), store(3)}, -1},
        CallsCase{"AboveTheRegion", false, {store(2), store(1)}, -1},
        CallsCase{"BelowTheRegion", false, {store(2), store(6)}, -1},
        CallsCase{"ResultRead", false, {store(2), readResult(3), store(3)}, -1},
        // Anything before the source is read; from then on in order,
        // reading back only rows not stored since.
        CallsCase{"NothingFinalBeforeTheSourceRead", true, {store(2), store(5), readResult(3), store(4)}, 0},
        CallsCase{
            "AnythingBeforeTheSourceRead", true, {store(2), store(5), readResult(3), store(4), kReadSource}, kTop},
        CallsCase{"InOrderAfterTheSourceRead",
                  true,
                  {store(5), store(3), readResult(2), kReadSource, readResult(2), store(2), readResult(3),
                   readResult(5), store(3), readResult(4), store(4), store(5)},
                  5},
        CallsCase{"AStoredRowReadAfterTheSourceRead", true, {kReadSource, store(2), store(3), readResult(2)}, -1},
        CallsCase{
            "EarlierRowAgainAfterTheSourceRead", true, {store(4), kReadSource, store(2), store(3), store(2)}, -1}),
    [](const auto& info) { return info.param.name; });

// However the run ends, a reader waiting for rows wakes: with the rows when
// the run is complete, without them when it failed.
TEST(RowHandOffTest, TheEndOfTheRunWakesAWaitingReader)
{
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        RowHandOff handOff;
        handOff.setRegion(kTop, kBottom);
        handOff.handOffRowsInOrder();
        auto read = std::async(std::launch::async, [&] {
            const bool held = handOff.beginRead(0, kHeight);
            if (held) handOff.endRead();
            return held;
        });
        play(handOff, {store(2), store(3)});
        handOff.endRun(complete);
        EXPECT_EQ(read.get(), complete);
        EXPECT_FALSE(handOff.mayStore(4));
    }
}

TEST(RowHandOffTest, EndingTheHandOffWakesAWaitingReader)
{
    RowHandOff handOff;
    handOff.setRegion(kTop, kBottom);
    handOff.handOffRowsInOrder();
    auto read = std::async(std::launch::async, [&] { return handOff.beginRead(0, kBottom); });
    play(handOff, {store(2), store(3), store(1)});
    EXPECT_FALSE(read.get());
    EXPECT_TRUE(handOff.broken());
}

// A store that ends the hand-off must not change a row a reader holds: it
// waits until the reader lets go.
TEST(RowHandOffTest, AStoreThatEndsTheHandOffWaitsForTheReaders)
{
    RowHandOff handOff;
    handOff.setRegion(kTop, kBottom);
    handOff.handOffRowsInOrder();
    play(handOff, {store(2), store(3), store(4)});
    ASSERT_TRUE(handOff.beginRead(0, 4));
    std::atomic<bool> stored = false;
    std::thread plugin([&] {
        EXPECT_TRUE(handOff.mayStore(3));
        stored = true;
    });
    // Time enough for a store that does not wait to go through.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stored);
    handOff.endRead();
    plugin.join();
    EXPECT_TRUE(stored);
    EXPECT_TRUE(handOff.broken());
}

// The plug-in's thread stores a tall region in order while a reader takes
// band after band: each band only once its rows are final, and every band
// before the run ends, though a reader is woken only some rows later.
TEST(RowHandOffTest, AReaderTakesBandsBehindTheStores)
{
    constexpr int kRows = 200;
    constexpr int kBand = 10;
    constexpr int kReadRows = 190;  // the last row is final only at the end
    RowHandOff handOff;
    handOff.setRegion(0, kRows - 1);
    handOff.handOffRowsInOrder();
    std::atomic<int> storesBegun = 0;
    auto read = std::async(std::launch::async, [&] {
        std::vector<int> tooEarly;
        for (int top = 0; top < kReadRows; top += kBand) {
            if (!handOff.beginRead(top, kBand)) return std::vector<int>{-1};
            // Row y is final only once a store below it began.
            if (storesBegun.load() <= top + kBand) tooEarly.push_back(top);
            handOff.endRead();
        }
        return tooEarly;
    });
    for (int y = 0; y < kRows; ++y) {
        storesBegun = y + 1;
        ASSERT_TRUE(handOff.mayStore(y));
        handOff.stored(y);
    }
    // A reader still waiting after the last store would wait for the end.
    const bool readBeforeTheEnd = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    handOff.endRun(readBeforeTheEnd);
    EXPECT_TRUE(readBeforeTheEnd);
    EXPECT_EQ(read.get(), std::vector<int>{});
    EXPECT_FALSE(handOff.broken());
}

}  // namespace
}  // namespace fx
