/*
 * Checks how the settings of a channel map become its 256-entry table, and how selecting a map
 * changes its orientation or moves a curve to another map. The first test runs a list of cases:
 * each resets mapRedCyan, lets a function change, build or select it, then compares the outcome
 * with values worked out by hand. The other two cover contrast and the transfer between maps. The
 * maps are global, so every test resets the ones it uses before relying on them.
 */
#include "effects/threshold/channel_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Marks for expectations a case leaves out. Table entries run from 0 to 255 and flags are 0 or 1,
// so -1 fits both; offsets can be negative and need a mark of their own.
enum { DONT_CARE = -1, NO_FLAG = -1, ANY_OFFSET = -32768 };

typedef std::vector<MapPoint> Points;

// The evenly spaced identity points: i * 25.5, rounded half up.
Points ResetPoints()
{
    // Point 1 is 25.5, rounded to 26, and point 3 is 76.5, rounded to 77. Only eleven points are
    // in use; the twelfth pair says that the reset also clears the slot behind them.
    return {{0, 0},     {26, 26},   {51, 51},   {77, 77},   {102, 102}, {128, 128},
            {153, 153}, {179, 179}, {204, 204}, {230, 230}, {255, 255}, {0, 0}};
}

// Mirrors both axes and reverses the order, so that x still ascends: new point 1 comes from old
// point 9, (230, 230), and becomes (25, 25). The reset points have 26 there, which lets a test
// tell the two orientations apart. Entries from nPoints on are copied unchanged.
Points Complemented(const Points& pts, int nPoints)
{
    Points out = pts;
    for (int i = 0; i < nPoints; ++i)
        out[i] = {(INT)(255 - pts[nPoints - 1 - i].x), (INT)(255 - pts[nPoints - 1 - i].y)};
    return out;
}

// The cut-offs of 1, 50 and 99 percent, worked out by hand: the entry from
// which a threshold step switches on.
enum { CUT_OFF_1 = 3, CUT_OFF_50 = 128, CUT_OFF_99 = 252 };

struct MapCase {
    const char* pszWhat;
    ChannelMap* (*lpfnAct)(ChannelMap* lpMap);  // returns the map to check
    int (*lpfnEntry)(int j);                    // expected table entry, or DONT_CARE
    Points ptsWant;                             // empty: not checked
    int fComplementWant;
    int nOffsetWant;
};

// Changing a setting leaves abTable as it was until the map is built; returning the map lets a
// case end with the build.
ChannelMap* Build(ChannelMap* lpMap)
{
    BuildChannelMap(lpMap);
    return lpMap;
}

TEST(ChannelMap, Cases)
{
    const MapCase aCases[] = {
        {"reset", [](ChannelMap* lp) { return lp; }, [](int j) { return j; }, ResetPoints(), 0, 0},
        {"threshold 0 is the identity",
         [](ChannelMap* lp) {
             lp->nThreshold = 0;
             return Build(lp);
         },
         [](int j) { return j; }, ResetPoints(), 0, 0},
        {"threshold 1",
         [](ChannelMap* lp) {
             lp->nThreshold = 1;
             return Build(lp);
         },
         [](int j) { return j >= CUT_OFF_1 ? 255 : 0; }, ResetPoints(), 0, 0},
        {"threshold 50",
         [](ChannelMap* lp) {
             lp->nThreshold = 50;
             return Build(lp);
         },
         [](int j) { return j >= CUT_OFF_50 ? 255 : 0; }, ResetPoints(), 0, 0},
        {"threshold 99",
         [](ChannelMap* lp) {
             lp->nThreshold = 99;
             return Build(lp);
         },
         [](int j) { return j >= CUT_OFF_99 ? 255 : 0; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"threshold 100",
         [](ChannelMap* lp) {
             lp->nThreshold = 100;
             return Build(lp);
         },
         [](int j) { return j == 255 ? 255 : 0; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"contrast -50",
         [](ChannelMap* lp) {
             // Half the slope about the fixed middle 128: 0 lands on 128 - 64 = 64 and 255 on 128
             // + 63.5, rounded to 192. The entries between are left unchecked.
             lp->nContrast = -50;
             return Build(lp);
         },
         [](int j) {
             return j == 0 ? 64 : j == 128 ? 128 : j == 255 ? 192 : DONT_CARE;
         },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"contrast 50",
         [](ChannelMap* lp) {
             lp->nContrast = 50;
             return Build(lp);
         },
         [](int j) {
             return j <= 64 ? 0 : j >= 192 ? 255 : j == 128 ? 128 : DONT_CARE;
         },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"offset 10",
         [](ChannelMap* lp) {
             // An offset of 10 is 10 percent of 255, 25.5 rounded to 26, taken off each entry: 27
             // gives 1 and 255 gives 229. The points must not move; the shift shows only in the
             // table.
             lp->nOffset = 10;
             return Build(lp);
         },
         [](int j) { return j <= 26 ? 0 : j - 26; }, ResetPoints(), 0, 10},
        {"negative",
         [](ChannelMap* lp) {
             lp->fNegative = 1;
             return Build(lp);
         },
         [](int j) { return 255 - j; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"negative with threshold 50",
         [](ChannelMap* lp) {
             lp->fNegative = 1;
             lp->nThreshold = 50;
             return Build(lp);
         },
         [](int j) { return 255 - j >= CUT_OFF_50 ? 255 : 0; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"posterize 2",
         [](ChannelMap* lp) {
             lp->nLevels = 2;
             return Build(lp);
         },
         [](int j) { return j < 128 ? 0 : 255; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"posterize 4",
         [](ChannelMap* lp) {
             // Four bands of 64 entries. The third level is expected as 171, while an even
             // division of 255 would give 170, so do not rederive this literal from thirds.
             lp->nLevels = 4;
             return Build(lp);
         },
         [](int j) {
             return j < 64 ? 0 : j < 128 ? 85 : j < 192 ? 171 : 255;
         },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"posterize 1",
         [](ChannelMap* lp) {
             lp->nLevels = 1;
             return Build(lp);
         },
         [](int) { return 128; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"stretch 50..150 to the full range",
         [](ChannelMap* lp) {
             // The y values stay those of the reset, so moving x from 50..150 onto 0..255 gives
             // the identity again: x = 60 becomes 10 * 255 / 100 = 25.5, rounded to 26, the y of
             // that point.
             for (int i = 0; i < 11; ++i) lp->aPoints[i].x = (INT)(50 + 10 * i);
             lp->fStretch = 1;
             return Build(lp);
         },
         [](int j) { return j; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"stretch with span 0 leaves x unstretched",
         [](ChannelMap* lp) {
             // Equal x values make the span, the divisor of a stretch, zero. The points then stay
             // at 100, and the curve is a step there from the first y, 0, to the last y, 255.
             for (int i = 0; i < 11; ++i) lp->aPoints[i].x = 100;
             lp->fStretch = 1;
             return Build(lp);
         },
         [](int j) { return j < 100 ? 0 : 255; },
         {},
         NO_FLAG,
         ANY_OFFSET},
        {"complement",
         [](ChannelMap* lp) {
             // No build follows, so the table is still the identity of the reset although the
             // offset and the points have changed.
             lp->nOffset = 10;
             ComplementChannelMap(lp);
             return lp;
         },
         [](int j) { return j; }, Complemented(ResetPoints(), 11), 0, -10},
        {"complement twice restores points and offset",
         [](ChannelMap* lp) {
             // A point off the diagonal shows whether x and y keep their places. The first call
             // moves it to index 7 as (185, 165), the second brings it back to index 3.
             lp->aPoints[3] = {70, 90};
             lp->nOffset = 10;
             ComplementChannelMap(lp);
             ComplementChannelMap(lp);
             return lp;
         },
         [](int j) { return j; },
         [] {
             Points p = ResetPoints();
             p[3] = {70, 90};
             return p;
         }(),
         0, 10},
        {"select 11405 complements", [](ChannelMap*) { return SelectChannelMap(MAP_ID_CYAN, 0); },
         [](int j) { return j; }, Complemented(ResetPoints(), 11), 1, 0},
        {"select 11405 then 11402 turns back",
         [](ChannelMap* lp) {
             lp->nOffset = 10;
             SelectChannelMap(MAP_ID_CYAN, 0);
             return SelectChannelMap(MAP_ID_RED, 0);
         },
         [](int j) { return j; }, ResetPoints(), 0, 10},
        {"complemented build keeps the table normal",
         [](ChannelMap*) {
             ChannelMap* lpMap = SelectChannelMap(MAP_ID_CYAN, 0);
             // The points stay mirrored, but the table must still switch on at 128, as in the
             // plain threshold 50 case: whoever reads the table need not know the orientation.
             lpMap->nThreshold = 50;
             return Build(lpMap);
         },
         [](int j) { return j >= CUT_OFF_50 ? 255 : 0; }, Complemented(ResetPoints(), 11), 1, 0},
        {"complemented offset",
         [](ChannelMap*) {
             ChannelMap* lpMap = SelectChannelMap(MAP_ID_CYAN, 0);
             lpMap->nOffset = -10;  // complemented: 10 in normal orientation
             return Build(lpMap);
         },
         [](int j) { return j <= 26 ? 0 : j - 26; }, Complemented(ResetPoints(), 11), 1, -10},
    };
    for (const MapCase& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        // Start from garbage, so that the reset has to set every field.
        std::memset(&mapRedCyan, 0x5A, sizeof mapRedCyan);
        ResetChannelMap(&mapRedCyan, 11, 0);
        EXPECT_EQ(mapRedCyan.fModified, 0);
        EXPECT_EQ(mapRedCyan.nPoints, 11);
        EXPECT_EQ(mapRedCyan.nLevels, 256);
        ChannelMap* lpMap = c.lpfnAct(&mapRedCyan);
        ASSERT_EQ(lpMap, &mapRedCyan);
        for (int j = 0; j < 256; ++j) {
            int nWant = c.lpfnEntry(j);
            if (nWant != DONT_CARE) {
                EXPECT_EQ(lpMap->abTable[j], nWant) << "entry " << j;
            }
        }
        for (size_t i = 0; i < c.ptsWant.size(); ++i) {
            EXPECT_EQ(lpMap->aPoints[i].x, c.ptsWant[i].x) << "point " << i;
            EXPECT_EQ(lpMap->aPoints[i].y, c.ptsWant[i].y) << "point " << i;
        }
        if (c.fComplementWant != NO_FLAG) {
            EXPECT_EQ(lpMap->fComplement, c.fComplementWant);
        }
        if (c.nOffsetWant != ANY_OFFSET) {
            EXPECT_EQ(lpMap->nOffset, c.nOffsetWant);
        }
    }
}

TEST(ChannelMap, ContrastCurvesAreMonotonic)
{
    for (INT nContrast : {-100, -50, -1, 1, 50, 99, 100}) {
        ResetChannelMap(&mapGreenMagenta, 11, 0);
        mapGreenMagenta.nContrast = nContrast;
        BuildChannelMap(&mapGreenMagenta);
        for (int j = 1; j < 256; ++j)
            ASSERT_LE(mapGreenMagenta.abTable[j - 1], mapGreenMagenta.abTable[j]) << nContrast << " at " << j;
        // Near 100 several points meet at x = 128 and the last one's segment wins.
        if (nContrast <= 50) {
            EXPECT_EQ(mapGreenMagenta.abTable[128], 128) << nContrast;
        }
    }
}

TEST(ChannelMap, ResetAllAndSelectWithTransfer)
{
    ChannelMap* aMaps[] = {&mapMaster, &mapRedCyan, &mapGreenMagenta, &mapBlueYellow};
    for (ChannelMap* lpMap : aMaps) {
        std::memset(lpMap, 0x33, sizeof *lpMap);
    }
    ResetAllChannelMaps();
    for (ChannelMap* lpMap : aMaps)
        for (int j = 0; j < 256; ++j) ASSERT_EQ(lpMap->abTable[j], j);

    // Transfer moves the curve of the current map and resets the one it left.
    nCurrentMapId = 0;
    mapMaster.nThreshold = 50;
    BuildChannelMap(&mapMaster);
    // Id 0 stands for the master map here, so this moves its threshold to green/magenta. Entry 127
    // lies just below the cut-off 128: it is 0 in the map that received the curve and back to 127
    // in the one that was reset.
    ChannelMap* lpMap = SelectChannelMap(MAP_ID_GREEN, 1);
    EXPECT_EQ(lpMap, &mapGreenMagenta);
    EXPECT_EQ(nCurrentMapId, MAP_ID_GREEN);
    EXPECT_EQ(mapGreenMagenta.nThreshold, 50);
    EXPECT_EQ(mapGreenMagenta.abTable[127], 0);
    EXPECT_EQ(mapMaster.nThreshold, 0);
    EXPECT_EQ(mapMaster.abTable[127], 127);

    lpMap = SelectChannelMap(MAP_ID_YELLOW, 1);
    EXPECT_EQ(lpMap, &mapBlueYellow);
    EXPECT_EQ(mapBlueYellow.fComplement, 1);
    EXPECT_EQ(mapBlueYellow.nThreshold, 50);
    EXPECT_EQ(mapGreenMagenta.nThreshold, 0);
    EXPECT_EQ(mapBlueYellow.aPoints[1].x, 25);  // 255 - 230

    // An id outside 11401..11407 names the master map, normal orientation,
    // with its points as they are.
    mapMaster.fComplement = 1;
    lpMap = SelectChannelMap(12000, 0);
    EXPECT_EQ(lpMap, &mapMaster);
    EXPECT_EQ(mapMaster.fComplement, 0);
    EXPECT_EQ(mapMaster.aPoints[1].x, 26);
    lpMap = SelectChannelMap(MAP_ID_BLUE, 1);  // current is 11407: the blue/yellow curve stays put
    EXPECT_EQ(lpMap, &mapBlueYellow);
    EXPECT_EQ(mapBlueYellow.fComplement, 0);
    // The master map has threshold 0, so a transfer from it would show here. The 50 tells that the
    // call with 12000 did not make the master map the source.
    EXPECT_EQ(mapBlueYellow.nThreshold, 50);
    EXPECT_EQ(mapBlueYellow.aPoints[1].x, 26);
}

}  // namespace
