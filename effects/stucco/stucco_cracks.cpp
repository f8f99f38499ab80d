// Stucco's crack phases. The order of the random draws (three per step,
// horizontal lines one after another, vertical walkers interleaved row by
// row) fixes the picture for a given seed.
#include "effects/stucco/stucco_cracks.h"

#include <cstdint>
#include <cstring>

#include "effects/stucco/stucco_draws.h"
#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_settings.h"
#include "framework/plugin/exports.h"
#include "framework/util/fixed_point.h"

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

static void QueueCrackPoint(LONG x, LONG y)
{
    const StuccoPass* lpPass = &passStucco;
    // Five cells all outside the region would be dropped by the plane; this
    // also keeps the coordinates queued within 16 bits.
    if (x < lpPass->nLeft - 1 || x > lpPass->nRight + 1 || y < lpPass->nTop - 1 || y > lpPass->nBottom + 1) return;
    PlaneQueue((INT)x, (INT)y, PLANE_CRACK);
    PlaneQueue((INT)(x + 1), (INT)y, lpPass->bWallRight);
    PlaneQueue((INT)(x - 1), (INT)y, lpPass->bWallLeft);
    PlaneQueue((INT)x, (INT)(y + 1), lpPass->bWallBelow);
    PlaneQueue((INT)x, (INT)(y - 1), lpPass->bWallAbove);
}

void StampCrackPoint(LONG x, LONG y)
{
    QueueCrackPoint(x, y);
}

// The walks note the points they stamp and queue them a line or a buffer
// at a time: a point's five entries are built only for the points stamped,
// while the walk records every step's point and counts it only when
// stamped, so that the unpredictable test costs no branch. Nothing but the
// queue sees the points in between, and no Progress call falls among them.
constexpr INT STAMPED_POINTS_MAX = 1024;
static uint64_t aqStampedPoints[STAMPED_POINTS_MAX];  // x in the low 32 bits, y above

// Queues the points noted, in order: five entries each, eight bytes at a
// time (each entry's spare three bytes are overwritten by the next, the last
// written exactly). Where the queue would fill within a point's five, the
// point takes the plane's calls one by one, as its flush falls between them.
static void QueueStampedPoints(LONG lPoints)
{
    const StuccoPass* lpPass = &passStucco;
    DWORD dwLeftOut = (DWORD)(lpPass->nLeft - 1), dwColumnsOut = (DWORD)((LONG)lpPass->nRight - lpPass->nLeft + 2);
    DWORD dwTopOut = (DWORD)(lpPass->nTop - 1), dwRowsOut = (DWORD)((LONG)lpPass->nBottom - lpPass->nTop + 2);
    uint64_t qRight = PendingBytes(0, 0, lpPass->bWallRight), qLeft = PendingBytes(0, 0, lpPass->bWallLeft);
    uint64_t qBelow = PendingBytes(0, 0, lpPass->bWallBelow);
    for (LONG i = 0; i < lPoints; ++i) {
        LONG x = (LONG)(DWORD)aqStampedPoints[i], y = (LONG)(DWORD)(aqStampedPoints[i] >> 32);
        if ((DWORD)x - dwLeftOut > dwColumnsOut || (DWORD)y - dwTopOut > dwRowsOut) continue;
        if (nPendingWrites > PLANE_QUEUE_SIZE - 5) {
            QueueCrackPoint(x, y);
            continue;
        }
        BYTE* lpb = (BYTE*)&aPendingWrites[nPendingWrites];
        uint64_t aq[4] = {PendingBytes(x, y, PLANE_CRACK), PendingBytes(x + 1, y, 0) | qRight,
                          PendingBytes(x - 1, y, 0) | qLeft, PendingBytes(x, y + 1, 0) | qBelow};
        for (INT k = 0; k < 4; ++k) memcpy(lpb + k * sizeof(PendingWrite), &aq[k], sizeof(uint64_t));
        DWORD dwLast = (DWORD)PendingBytes(x, y - 1, 0);
        memcpy(lpb + 4 * sizeof(PendingWrite), &dwLast, sizeof(DWORD));
        lpb[4 * sizeof(PendingWrite) + 4] = lpPass->bWallAbove;
        nPendingWrites = (INT)(nPendingWrites + 5);
    }
}

// The reading of the walks: the next step's draws and the points noted,
// kept in registers and stored where the walks stop.
typedef struct tagWalkCursor {
    LONG lDraw;    // the next step in drawsCrack
    LONG lPoints;  // points noted in aqStampedPoints
} WalkCursor;

static inline WalkCursor OpenCursor(void)
{
    return {drawsCrack.nNext, 0};
}
static inline void CloseCursor(WalkCursor cursor)
{
    drawsCrack.nNext = (INT)cursor.lDraw;
    QueueStampedPoints(cursor.lPoints);
}

// 1 when both hold, without a branch.
static inline LONG Both(bool f1, bool f2)
{
    return (LONG)f1 & (LONG)f2;
}

// One step of a crack line, horizontal or vertical: across wanders within
// one of home, along moves on one, or back one while it is at the furthest
// reached. The moves are unpredictable, so nothing branches on them. The
// stamp test is passed on.
static inline __attribute__((always_inline)) bool TakeStep(WalkCursor* lpCursor, DWORD dwStampBound, LONG* lplAcross,
                                                           LONG lHome, LONG* lplAlong, LONG* lplFurthest)
{
    if (lpCursor->lDraw == CRACK_DRAWS_BLOCK) {
        RefillCrackDraws();
        lpCursor->lDraw = 0;
    }
    DWORD dwMoves = drawsCrack.adwMoves[lpCursor->lDraw];
    bool fStamp = drawsCrack.adwStamp[lpCursor->lDraw] < dwStampBound;
    ++lpCursor->lDraw;
    LONG lAcross = *lplAcross, lAlong = *lplAlong;
    *lplAcross = lAcross + Both(dwMoves & STEP_ACROSS_UP, lAcross <= lHome) -
                 Both(dwMoves & STEP_ACROSS_DOWN, lAcross >= lHome);
    lAlong += 1 - 2 * Both(dwMoves & STEP_BACK, lAlong >= *lplFurthest);
    *lplAlong = lAlong;
    *lplFurthest = lAlong > *lplFurthest ? lAlong : *lplFurthest;
    return fStamp;
}

// Notes the step's point (x, y), counted when it is stamped.
static inline __attribute__((always_inline)) void NoteIfStamped(WalkCursor* lpCursor, bool fStamp, LONG x, LONG y)
{
    if (lpCursor->lPoints == STAMPED_POINTS_MAX) {
        QueueStampedPoints(lpCursor->lPoints);
        lpCursor->lPoints = 0;
    }
    aqStampedPoints[lpCursor->lPoints] = (uint64_t)(DWORD)x | (uint64_t)(DWORD)y << 32;
    lpCursor->lPoints += (LONG)fStamp;
}

// The third draw of a step stamps a point below a line's threshold.
static DWORD StampBoundOf(LONG lThreshold)
{
    return (DWORD)RemainderBound(lThreshold, 1000);
}
static_assert(CRACK_DEPTH_MAX * 75 < 1000, "a stamp bound fits 32 bits");

// One horizontal line: it wanders within one row of its home row, moves
// right a pixel a step, and steps back at most one pixel behind the
// furthest column it reached. The step that passes the right edge may
// still stamp a point.
static void DrawHorizontalLine(LONG lHomeRow, INT nThreshold)
{
    LONG y = lHomeRow;
    LONG x = passStucco.nLeft;
    LONG lFurthest = x;
    LONG lRight = passStucco.nRight;
    DWORD dwStampBound = StampBoundOf(nThreshold);
    WalkCursor cursor = OpenCursor();
    while (x <= lRight) {
        bool fStamp = TakeStep(&cursor, dwStampBound, &y, lHomeRow, &x, &lFurthest);
        NoteIfStamped(&cursor, fStamp, x, y);
    }
    CloseCursor(cursor);
}

INT DrawHorizontalCracks(void)
{
    StuccoPass* lpPass = &passStucco;
    for (LONG lBand = lpPass->nTop; lBand <= lpPass->nBottom; lBand += lpPass->nSpacing) {
        if (!StuccoProgress()) return 0;
        lpPass->lPosition += lpPass->nSpacing;
        BeginCrackDraws();
        for (INT j = 0; j < lpPass->nSpacing; j = (INT)(j + lpPass->nStartStep))
            DrawHorizontalLine(lBand + j, lpPass->anLineThreshold[j]);
        EndCrackDraws();
    }
    return 1;
}

// The stamp bound of each walker of the batch, from its threshold.
static DWORD adwWalkerStampBound[CRACK_BATCH_MAX];

// The horizontal step turned by a quarter, taken until the walker reaches
// row y.
static inline void WalkToRow(CrackWalker* lpWalker, DWORD dwStampBound, LONG y, WalkCursor* lpCursor)
{
    LONG lColumn = lpWalker->lColumn;
    LONG lRow = lpWalker->lRow;
    LONG lFurthest = lpWalker->lFurthestRow;
    LONG lHome = lpWalker->lHomeColumn;
    while (lRow < y) {
        bool fStamp = TakeStep(lpCursor, dwStampBound, &lColumn, lHome, &lRow, &lFurthest);
        NoteIfStamped(lpCursor, fStamp, lColumn, lRow);
    }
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
                adwWalkerStampBound[nWalkers - 1] = StampBoundOf(lpWalker->lThreshold);
            }
            lBand += lpPass->nSpacing;
        }
        // All walkers advance together, row by row, so that their points
        // reach the queue nearly in row order; a walker's last step brings
        // it to the bottom row.
        BeginCrackDraws();
        WalkCursor cursor = OpenCursor();
        for (LONG y = lpPass->nTop; y <= lpPass->nBottom; ++y)
            for (INT i = 0; i < nWalkers; ++i)
                WalkToRow(&aCrackWalkers[i], adwWalkerStampBound[i], y, &cursor);
        CloseCursor(cursor);
        EndCrackDraws();
    }
    return 1;
}
