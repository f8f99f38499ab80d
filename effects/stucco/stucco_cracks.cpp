// Stucco's crack phases. The order of the random draws (three per step,
// horizontal lines one after another, vertical walkers interleaved row by
// row) fixes the picture for a given seed.
#include "effects/stucco/stucco_cracks.h"

#include <cstdint>
#include <cstring>

#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_settings.h"
#include "framework/plugin/exports.h"
#include "framework/util/fixed_point.h"
#include "framework/util/random.h"

StuccoPass passStucco;
CrackWalker aCrackWalkers[CRACK_BATCH_MAX];

// Walls left, right, above, below of a crack point, by light direction:
// walls facing the light are lifted, those turned away sunk.
static const BYTE abWallValues[8][4] = {
    {PLANE_SHADOW, PLANE_HIGHLIGHT, PLANE_SHADOW, PLANE_HIGHLIGHT},  // top left
    {PLANE_PLAIN, PLANE_PLAIN, PLANE_SHADOW, PLANE_HIGHLIGHT},       // top
    {PLANE_HIGHLIGHT, PLANE_SHADOW, PLANE_SHADOW, PLANE_HIGHLIGHT},  // top right
    {PLANE_SHADOW, PLANE_HIGHLIGHT, PLANE_PLAIN, PLANE_PLAIN},       // left
    {PLANE_HIGHLIGHT, PLANE_SHADOW, PLANE_PLAIN, PLANE_PLAIN},       // right
    {PLANE_SHADOW, PLANE_HIGHLIGHT, PLANE_HIGHLIGHT, PLANE_SHADOW},  // bottom left
    {PLANE_PLAIN, PLANE_PLAIN, PLANE_HIGHLIGHT, PLANE_SHADOW},       // bottom
    {PLANE_HIGHLIGHT, PLANE_SHADOW, PLANE_HIGHLIGHT, PLANE_SHADOW},  // bottom right
};

static constexpr INT StartStep(INT nSpacing)
{
    return nSpacing / 4 > 0 ? (INT)(nSpacing / 4) : (INT)1;
}

// The most walkers a batch can reach: bands are added while it holds fewer
// than CRACK_BATCH_FILL, each bringing one walker per line.
static constexpr INT MostWalkersInABatch()
{
    INT nMost = 0;
    for (INT s = 1; s <= CRACK_SPACING_MAX; ++s) {
        INT nStep = StartStep(s);
        INT nLines = (INT)((s + nStep - 1) / nStep);
        INT k = 0;
        while (k < CRACK_BATCH_FILL) k = (INT)(k + nLines);
        if (k > nMost) nMost = k;
    }
    return nMost;
}
static_assert(MostWalkersInABatch() <= CRACK_BATCH_MAX);

INT BeginStuccoPass(const FxContext* lpContext)
{
    StuccoPass* lpPass = &passStucco;
    lpPass->nLeft = lpContext->rcRegion.left;
    lpPass->nTop = lpContext->rcRegion.top;
    lpPass->nRight = lpContext->rcRegion.right;
    lpPass->nBottom = lpContext->rcRegion.bottom;
    lpPass->nBytesPerPixel = lpContext->nBytesPerPixel;
    LONG lWidth = (LONG)lpPass->nRight - lpPass->nLeft + 1;
    LONG lHeight = (LONG)lpPass->nBottom - lpPass->nTop + 1;

    // Spacing 0 runs as 1 and the start step is at least 1, so that every
    // band and every line advances. The settings come from sliders; the
    // clamps keep the tables in bounds for any other value.
    lpPass->nSpacing = Clamp(nCrackSpacing, 1, CRACK_SPACING_MAX);
    lpPass->nStartStep = StartStep(lpPass->nSpacing);
    INT nDepth = Clamp(nCrackDepth, CRACK_DEPTH_MIN, CRACK_DEPTH_MAX);
    for (INT j = 0; j < lpPass->nSpacing; ++j) lpPass->anLineThreshold[j] = (INT)(nDepth * (j == 0 ? 75 : 20));

    // A direction that is none of the eight raises no walls.
    const BYTE* lpbWalls = nullptr;
    if (idLightDirection >= ID_LIGHT_TOP_LEFT && idLightDirection <= ID_LIGHT_BOTTOM_RIGHT)
        lpbWalls = abWallValues[idLightDirection - ID_LIGHT_TOP_LEFT];
    lpPass->bWallLeft = lpbWalls ? lpbWalls[0] : (BYTE)PLANE_PLAIN;
    lpPass->bWallRight = lpbWalls ? lpbWalls[1] : (BYTE)PLANE_PLAIN;
    lpPass->bWallAbove = lpbWalls ? lpbWalls[2] : (BYTE)PLANE_PLAIN;
    lpPass->bWallBelow = lpbWalls ? lpbWalls[3] : (BYTE)PLANE_PLAIN;

    lpPass->lPosition = 0;
    lpPass->lTotal = 2 * lHeight + lWidth;
    // The crack phases can pass the total by up to 2 x (S - 1); the shift
    // keeps every reported value within 16 bits (0 for all but huge regions).
    lpPass->nProgressShift = 0;
    while (((lpPass->lTotal + 2 * lpPass->nSpacing) >> lpPass->nProgressShift) > 32767) ++lpPass->nProgressShift;
    if (lWidth <= 0 || lHeight <= 0) return STUCCO_PASS_EMPTY;
    // Row offsets, the lightness rows and the host's row count are 16-bit.
    if (lWidth > 32767 || lHeight > 32767) return STUCCO_PASS_TOO_LARGE;
    return STUCCO_PASS_READY;
}

INT StuccoProgress(void)
{
    const StuccoPass* lpPass = &passStucco;
    INT nDone = (INT)(lpPass->lPosition >> lpPass->nProgressShift);
    INT nTotal = (INT)(lpPass->lTotal >> lpPass->nProgressShift);
    return lpActiveContext->lpfnProgress(nDone, nTotal, 1) == 0;
}

// One queue entry as its five bytes: x, y (little-endian), value.
static inline uint64_t PendingBytes(LONG x, LONG y, BYTE bValue)
{
    return (uint64_t)(WORD)x | (uint64_t)(WORD)y << 16 | (uint64_t)bValue << 32;
}

// Inline in the walks; StampCrackPoint is the same.
static inline __attribute__((always_inline)) void QueueCrackPoint(LONG x, LONG y)
{
    const StuccoPass* lpPass = &passStucco;
    // Five cells all outside the region would be dropped by the plane; this
    // also keeps the coordinates queued within 16 bits.
    if (x < lpPass->nLeft - 1 || x > lpPass->nRight + 1 || y < lpPass->nTop - 1 || y > lpPass->nBottom + 1) return;
    if (nPendingWrites > PLANE_QUEUE_SIZE - 5) {
        // The queue fills within these five: one call each, as the flush
        // falls between them.
        PlaneQueue((INT)x, (INT)y, PLANE_CRACK);
        PlaneQueue((INT)(x + 1), (INT)y, lpPass->bWallRight);
        PlaneQueue((INT)(x - 1), (INT)y, lpPass->bWallLeft);
        PlaneQueue((INT)x, (INT)(y + 1), lpPass->bWallBelow);
        PlaneQueue((INT)x, (INT)(y - 1), lpPass->bWallAbove);
        return;
    }
    // The same five entries written at once: eight bytes each, in order, so
    // that every entry's spare three bytes are overwritten by the next one;
    // the last entry is written exactly, as it may end the queue.
    BYTE* lpb = (BYTE*)&aPendingWrites[nPendingWrites];
    uint64_t aq[4] = {PendingBytes(x, y, PLANE_CRACK), PendingBytes(x + 1, y, lpPass->bWallRight),
                      PendingBytes(x - 1, y, lpPass->bWallLeft), PendingBytes(x, y + 1, lpPass->bWallBelow)};
    for (INT i = 0; i < 4; ++i) memcpy(lpb + i * sizeof(PendingWrite), &aq[i], sizeof(uint64_t));
    DWORD dwLast = (DWORD)PendingBytes(x, y - 1, 0);
    memcpy(lpb + 4 * sizeof(PendingWrite), &dwLast, sizeof(DWORD));
    lpb[4 * sizeof(PendingWrite) + 4] = lpPass->bWallAbove;
    nPendingWrites = (INT)(nPendingWrites + 5);
}

void StampCrackPoint(LONG x, LONG y)
{
    QueueCrackPoint(x, y);
}

// A step of a crack line: a moves it across its home line (up below 10, down
// above 90), b moves it back (below 10) or on, c stamps a point (below the
// line's threshold). Each is kept as its fraction of 100 or 1000, which the
// tests compare with RemainderBound.
typedef struct tagStepDraws {
    DWORD a, b, c;
} StepDraws;

static constexpr uint64_t A_BELOW_10 = RemainderBound(10, 100);  // a < 10
static constexpr uint64_t A_ABOVE_90 = RemainderBound(91, 100);  // a > 90 when not below it

static inline StepDraws DrawStep(DWORD* lpdwState)
{
    DWORD s = *lpdwState;
    StepDraws draws = {FractionOf(RandomValue(s * RAND_MUL1 + RAND_ADD1), 100),
                       FractionOf(RandomValue(s * RAND_MUL2 + RAND_ADD2), 100),
                       FractionOf(RandomValue(s * RAND_MUL3 + RAND_ADD3), 1000)};
    *lpdwState = s * RAND_MUL3 + RAND_ADD3;
    return draws;
}

// 1 when both hold, without a branch.
static inline LONG Both(bool f1, bool f2)
{
    return (LONG)f1 & (LONG)f2;
}

// One horizontal line: it wanders within one row of its home row, moves
// right a pixel a step, and steps back at most one pixel behind the
// furthest column it reached. The step that passes the right edge may
// still stamp a point. The moves are computed without branches, as they
// are unpredictable; the generator's state is kept in a register and
// stored before every stamp, whose flush may call the host.
static void DrawHorizontalLine(LONG lHomeRow, INT nThreshold)
{
    LONG y = lHomeRow;
    LONG x = passStucco.nLeft;
    LONG lFurthest = x;
    LONG lRight = passStucco.nRight;
    uint64_t uStampBound = RemainderBound(nThreshold, 1000);
    DWORD dwState = dwRandomNext;
    while (x <= lRight) {
        StepDraws draws = DrawStep(&dwState);
        y += Both(draws.a >= A_ABOVE_90, y <= lHomeRow) - Both(draws.a < A_BELOW_10, y >= lHomeRow);
        x += 1 - 2 * Both(draws.b < A_BELOW_10, x >= lFurthest);
        lFurthest = x > lFurthest ? x : lFurthest;
        if (draws.c < uStampBound) {
            dwRandomNext = dwState;
            QueueCrackPoint(x, y);
        }
    }
    dwRandomNext = dwState;
}

INT DrawHorizontalCracks(void)
{
    StuccoPass* lpPass = &passStucco;
    for (LONG lBand = lpPass->nTop; lBand <= lpPass->nBottom; lBand += lpPass->nSpacing) {
        if (!StuccoProgress()) return 0;
        lpPass->lPosition += lpPass->nSpacing;
        for (INT j = 0; j < lpPass->nSpacing; j = (INT)(j + lpPass->nStartStep))
            DrawHorizontalLine(lBand + j, lpPass->anLineThreshold[j]);
    }
    return 1;
}

// The stamp bound of each walker of the batch, from its threshold.
static uint64_t auWalkerStampBound[CRACK_BATCH_MAX];

// The horizontal step turned by a quarter, taken until the walker reaches
// row y. The generator's state stays in the caller's register across the
// walkers of a row; it is stored before every stamp, whose flush may call
// the host.
static inline void WalkToRow(CrackWalker* lpWalker, uint64_t uStampBound, LONG y, DWORD* lpdwState)
{
    LONG lColumn = lpWalker->lColumn;
    LONG lRow = lpWalker->lRow;
    LONG lFurthest = lpWalker->lFurthestRow;
    LONG lHome = lpWalker->lHomeColumn;
    DWORD dwState = *lpdwState;
    while (lRow < y) {
        StepDraws draws = DrawStep(&dwState);
        lColumn += Both(draws.a >= A_ABOVE_90, lColumn <= lHome) - Both(draws.a < A_BELOW_10, lColumn >= lHome);
        lRow += 1 - 2 * Both(draws.b < A_BELOW_10, lRow >= lFurthest);
        lFurthest = lRow > lFurthest ? lRow : lFurthest;
        if (draws.c < uStampBound) {
            dwRandomNext = dwState;
            QueueCrackPoint(lColumn, lRow);
        }
    }
    *lpdwState = dwState;
    lpWalker->lColumn = lColumn;
    lpWalker->lRow = lRow;
    lpWalker->lFurthestRow = lFurthest;
}

INT DrawVerticalCracks(void)
{
    StuccoPass* lpPass = &passStucco;
    LONG lBand = lpPass->nLeft;
    while (lBand <= lpPass->nRight) {
        if (!StuccoProgress()) return 0;
        INT nWalkers = 0;
        while (nWalkers < CRACK_BATCH_FILL && lBand <= lpPass->nRight) {
            lpPass->lPosition += lpPass->nSpacing;
            for (INT j = 0; j < lpPass->nSpacing; j = (INT)(j + lpPass->nStartStep)) {
                CrackWalker* lpWalker = &aCrackWalkers[nWalkers++];
                lpWalker->lHomeColumn = lBand + j;
                lpWalker->lColumn = lBand + j;
                lpWalker->lRow = lpPass->nTop;
                lpWalker->lFurthestRow = lpPass->nTop;
                lpWalker->lThreshold = lpPass->anLineThreshold[j];
                auWalkerStampBound[nWalkers - 1] = RemainderBound(lpWalker->lThreshold, 1000);
            }
            lBand += lpPass->nSpacing;
        }
        // All walkers advance together, row by row, so that their points
        // reach the queue nearly in row order; a walker's last step brings
        // it to the bottom row.
        for (LONG y = lpPass->nTop; y <= lpPass->nBottom; ++y) {
            DWORD dwState = dwRandomNext;
            for (INT i = 0; i < nWalkers; ++i) WalkToRow(&aCrackWalkers[i], auWalkerStampBound[i], y, &dwState);
            dwRandomNext = dwState;
        }
    }
    return 1;
}
