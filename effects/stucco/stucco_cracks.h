// Stucco's pass state and its crack phases: random crack lines run across the
// region, horizontally band by band and then vertically in batches of
// walkers, and every crack point is queued into the work plane as a crack
// cell with four wall cells around it.
#pragma once

#include <cstdint>

#include "effects/stucco/stucco_ids.h"
#include "framework/plugin/fx_context.h"
#include "platform/win16/win16.h"

// The generator's step (next = next x 1103515245 + 12345) taken one, two and
// three times at once, so that the three draws of a crack step are computed
// side by side from the state before it.
inline constexpr DWORD RAND_MUL1 = 1103515245u;
inline constexpr DWORD RAND_ADD1 = 12345u;
inline constexpr DWORD RAND_MUL2 = RAND_MUL1 * RAND_MUL1;
inline constexpr DWORD RAND_ADD2 = RAND_ADD1 * RAND_MUL1 + RAND_ADD1;
inline constexpr DWORD RAND_MUL3 = RAND_MUL2 * RAND_MUL1;
inline constexpr DWORD RAND_ADD3 = RAND_ADD2 * RAND_MUL1 + RAND_ADD1;

// The number a draw returns for the state it leaves (32-bit, so that the
// remainders taken of it need no narrowing).
inline constexpr DWORD RandomValue(DWORD dwState)
{
    return (dwState >> 16) & 0x7FFF;
}

// Remainder tests without the remainder: for a draw v (below 2^15) and a
// divisor d (below 2^16, no power of 2), the low 32 bits of
// v x ceil(2^32 / d) are the fraction v / d - floor(v / d) scaled to 2^32,
// exactly enough that v % d < k holds when they lie below
// ceil(k x 2^32 / d).
inline constexpr DWORD FractionOf(DWORD v, DWORD d)
{
    return v * (DWORD)(0xFFFFFFFFull / d + 1);
}
inline constexpr uint64_t RemainderBound(LONG k, DWORD d)
{
    return k <= 0 ? 0 : (((uint64_t)k << 32) + d - 1) / d;
}

enum : INT {
    CRACK_BATCH_MAX = 100,  // walkers one batch holds
    CRACK_BATCH_FILL = 96,  // a batch takes another band only while it holds fewer
};

// The state of one pass, shared by the crack phases and the shading.
// Positions and the progress count are 32-bit: lines may start up to a
// spacing beyond a region that ends at the last 16-bit coordinate, and
// 2 x height + width need not fit 16 bits.
typedef struct tagStuccoPass {
    INT nLeft, nTop, nRight, nBottom;  // the region, inclusive
    INT nBytesPerPixel;
    INT nSpacing;                            // S: pixels between bands, at least 1
    INT nStartStep;                          // offset between the lines of a band, at least 1
    INT anLineThreshold[CRACK_SPACING_MAX];  // per offset in a band, in thousandths
    BYTE bWallLeft, bWallRight, bWallAbove, bWallBelow;
    LONG lPosition;      // progress so far
    LONG lTotal;         // 2 x height + width
    INT nProgressShift;  // both progress values are reported shifted right by it
} StuccoPass;

// One vertical crack line: five fields in this order (32-bit, see above).
typedef struct tagCrackWalker {
    LONG lHomeColumn;
    LONG lColumn;
    LONG lRow;
    LONG lFurthestRow;
    LONG lThreshold;
} CrackWalker;

extern StuccoPass passStucco;
extern CrackWalker aCrackWalkers[CRACK_BATCH_MAX];

enum : INT {
    STUCCO_PASS_TOO_LARGE = -1,  // wider or taller than 32767 pixels: refused
    STUCCO_PASS_EMPTY = 0,       // no pixel: nothing to do
    STUCCO_PASS_READY = 1,
};

// Takes the region, the format and the settings the crack phases use.
INT BeginStuccoPass(const FxContext* lpContext);
// Progress(position, total, 1); 1 to go on, 0 when the user cancelled.
INT StuccoProgress(void);
// Queues a crack cell at (x, y) and the four walls around it.
void StampCrackPoint(LONG x, LONG y);
// The two crack phases; 0 when the user cancelled.
INT DrawHorizontalCracks(void);
INT DrawVerticalCracks(void);
