// BuildWaveTable for period 50, held against tables written out entry by
// entry, and the wait cursor it puts up and takes down.
#include "effects/wave/wave_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "effects/wave/wave_ids.h"
#include "platform/win16/host_api.h"
#include "tests/effects/wave/wave_tables.h"

namespace {

using Table = std::array<INT, WAVE_TABLE_SIZE>;
using Period = std::array<INT, 50>;

// 0x5A5A is 23130, far outside the entries expected here (at most 99 in size), so an untouched
// entry can't pass for a written one, not even for a written 0.
constexpr INT kUntouched = 0x5A5A;

constexpr Period kZeros{};

// Fills the whole table with the marker before the call, so the returned copy shows which entries
// were written as well as their values.
Table build(INT nShape, INT nAmplitude, INT nPeriod = 50)
{
    Table table;
    table.fill(kUntouched);
    BuildWaveTable(table.data(), nShape, nAmplitude, nPeriod);
    return table;
}

struct TableCase {
    const char* label;
    INT nShape;
    INT nAmplitude;
    // A case sets either this or extremes; the check of the tail runs for both kinds.
    std::optional<Period> entries;                // every entry, when known
    std::optional<std::pair<INT, INT>> extremes;  // else the largest and the smallest entry
};

TEST(BuildWaveTable, PeriodFiftyTables)
{
    using namespace wave_test;
    // Amplitude 1 rounds away to zeros: the square levels are half the amplitude in whole numbers,
    // so 7 gives 3 and 1 gives 0.
    const TableCase cases[] = {
        {"smooth 50", ID_SMOOTH, 50, kSmooth50, std::nullopt},
        {"smooth 100", ID_SMOOTH, 100, std::nullopt, std::pair<INT, INT>{99, -99}},
        {"square 50", ID_SQUARE, 50, kSquare50, std::nullopt},
        {"square 7", ID_SQUARE, 7, kSquare7, std::nullopt},
        {"triangular 50", ID_TRIANGULAR, 50, kTriangular50, std::nullopt},
        {"triangular 100", ID_TRIANGULAR, 100, kTriangular100, std::nullopt},
        {"smooth 1", ID_SMOOTH, 1, kZeros, std::nullopt},
        {"square 1", ID_SQUARE, 1, kZeros, std::nullopt},
        {"triangular 1", ID_TRIANGULAR, 1, kZeros, std::nullopt},
        {"flat 1", ID_FLAT, 1, kZeros, std::nullopt},
        {"flat 50", ID_FLAT, 50, kZeros, std::nullopt},
        {"flat 100", ID_FLAT, 100, kZeros, std::nullopt},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Table table = build(c.nShape, c.nAmplitude);
        if (c.entries) {
            for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(table[i], (*c.entries)[i]) << "entry " << i;
        }
        if (c.extremes) {
            // The search stops at entry 50 because the marker in the tail would otherwise win as
            // the maximum.
            EXPECT_EQ(*std::max_element(table.begin(), table.begin() + 50), c.extremes->first);
            EXPECT_EQ(*std::min_element(table.begin(), table.begin() + 50), c.extremes->second);
        }
        for (std::size_t i = 50; i < WAVE_TABLE_SIZE; ++i) EXPECT_EQ(table[i], kUntouched) << "entry " << i;
    }
}

TEST(BuildWaveTable, TriangularJumpsAtTwelveAndRepeatsMinusTwentyFive)
{
    // The fall from 25 at entry 12 goes down by 2 an entry: 25 - 2 * 25 = -25 at entry 37. The
    // closing rise then starts afresh from -25 at entry 38, hence the repeat.
    const Table table = build(ID_TRIANGULAR, 50);
    EXPECT_EQ(table[11], 22);
    EXPECT_EQ(table[12], 25);
    EXPECT_EQ(table[37], -25);
    EXPECT_EQ(table[38], -25);
}

TEST(BuildWaveTable, UnknownShapeAndPeriodsBeyondTheTableWriteNothing)
{
    Table untouched;
    untouched.fill(kUntouched);
    EXPECT_EQ(build(0, 50), untouched);
    EXPECT_EQ(build(215, 50), untouched);
    EXPECT_EQ(build(-1, 50), untouched);
    EXPECT_EQ(build(ID_SMOOTH, 50, 0), untouched);
    // Flat writes only zeros, which differ from the marker, so even one stray write would break
    // the equality.
    EXPECT_EQ(build(ID_FLAT, 50, -50), untouched);
    EXPECT_EQ(build(ID_FLAT, 50, 101), untouched);
    // The longest period fills the whole table.
    const Table full = build(ID_FLAT, 50, WAVE_TABLE_SIZE);
    EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](INT v) { return v == 0; }));
}

// Which cursors SetCursor was given, in order.
std::vector<HCURSOR> cursorsSet()
{
    std::vector<HCURSOR> out;
    for (const auto& e : win16::journal())
        if (e.call == win16::JournalEntry::Call::SetCursor) out.push_back(static_cast<HCURSOR>(e.arg));
    return out;
}

TEST(BuildWaveTable, WaitCursorIsShownAndThePreviousOneRestoredForEveryShape)
{
    const HCURSOR hcurArrow = LoadCursor(0, IDC_ARROW);
    const HCURSOR hcurWait = LoadCursor(0, IDC_WAIT);
    ASSERT_NE(hcurArrow, 0);
    ASSERT_NE(hcurWait, 0);
    // Were the two handles equal, the journal could not tell showing the wait cursor from
    // restoring the arrow.
    ASSERT_NE(hcurArrow, hcurWait);
    for (INT nShape : {ID_SMOOTH, ID_SQUARE, ID_TRIANGULAR, ID_FLAT, 0, 215, -1}) {
        // Period 0 writes no entries, yet the cursor must still change and come back.
        for (INT nPeriod : {50, 0}) {
            SCOPED_TRACE(testing::Message() << "shape " << nShape << ", period " << nPeriod);
            // The arrow must be set before the journal is cleared: it becomes the cursor to
            // restore, and its own entry must not count among the two expected.
            SetCursor(hcurArrow);
            win16::clearJournal();
            build(nShape, 50, nPeriod);
            EXPECT_EQ(cursorsSet(), (std::vector<HCURSOR>{hcurWait, hcurArrow}));
            EXPECT_EQ(win16::currentCursor(), hcurArrow);
        }
    }
}

}  // namespace
