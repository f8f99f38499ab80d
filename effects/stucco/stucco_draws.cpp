/*
 * Works out crack steps in blocks and keeps the shared generator state in step with what was read.
 * BeginCrackDraws fills a block from dwRandomNext, RefillCrackDraws continues from the block's
 * last state, and EndCrackDraws stores back the state at nNext, so steps computed but unread leave
 * no trace.
 */
#include "effects/stucco/stucco_draws.h"

#include <cstring>

#include "effects/stucco/stucco_cracks.h"
#include "framework/util/random.h"
#include "framework/util/vector_clones.h"

CrackDraws drawsCrack = {{}, {}, {}, CRACK_DRAWS_BLOCK};

// The state before the block's first step, for an empty read.
static DWORD dwStateBeforeBlock;

typedef DWORD DrawLanes __attribute__((vector_size(32)));
constexpr INT DRAW_LANES = (INT)(sizeof(DrawLanes) / sizeof(DWORD));
// A partial last vector would be copied past the ends of the arrays.
static_assert(CRACK_DRAWS_BLOCK % DRAW_LANES == 0);

// The step (state x RAND_MUL3 + RAND_ADD3) taken DRAW_LANES times.
struct StepJump {
    DWORD dwMul, dwAdd;
};
// Composes the step with itself, modulo 2^32: two rounds give RAND_MUL3 squared and RAND_ADD3 x
// RAND_MUL3 + RAND_ADD3.
static constexpr StepJump JumpOfLanes()
{
    StepJump jump = {1, 0};
    for (INT i = 0; i < DRAW_LANES; ++i) jump = {jump.dwMul * RAND_MUL3, jump.dwAdd * RAND_MUL3 + RAND_ADD3};
    return jump;
}

static constexpr DWORD FRACTION_100 = FractionOf(1, 100);
static constexpr DWORD FRACTION_1000 = FractionOf(1, 1000);
// Compared with v x FRACTION_100 modulo 2^32: 109 gives 386547061, below the bound 429496730,
// while 110 gives 429496734, not below.
static constexpr DWORD BELOW_10 = (DWORD)RemainderBound(10, 100);  // v % 100 < 10
static constexpr DWORD BELOW_91 = (DWORD)RemainderBound(91, 100);  // v % 100 <= 90

FX_VECTOR_CLONES static void FillDraws(DWORD dwState)
{
    constexpr StepJump jump = JumpOfLanes();
    DrawLanes vState;  // before steps k .. k + DRAW_LANES - 1
    for (INT i = 0; i < DRAW_LANES; ++i) {
        vState[i] = dwState;
        dwState = dwState * RAND_MUL3 + RAND_ADD3;
    }
    for (INT k = 0; k < CRACK_DRAWS_BLOCK; k += DRAW_LANES) {
        DrawLanes vA = (((vState * RAND_MUL1 + RAND_ADD1) >> 16) & 0x7FFF) * FRACTION_100;
        DrawLanes vB = (((vState * RAND_MUL2 + RAND_ADD2) >> 16) & 0x7FFF) * FRACTION_100;
        DrawLanes vAfter = vState * RAND_MUL3 + RAND_ADD3;
        DrawLanes vStamp = ((vAfter >> 16) & 0x7FFF) * FRACTION_1000;
        // A lane's comparison yields all ones or zero, so the AND keeps or drops the whole flag.
        DrawLanes vMoves = ((DrawLanes)(vA < BELOW_10) & STEP_ACROSS_DOWN) |
                           ((DrawLanes)(vA >= BELOW_91) & STEP_ACROSS_UP) | ((DrawLanes)(vB < BELOW_10) & STEP_BACK);
        memcpy(drawsCrack.adwMoves + k, &vMoves, sizeof vMoves);
        memcpy(drawsCrack.adwStamp + k, &vStamp, sizeof vStamp);
        memcpy(drawsCrack.adwState + k, &vAfter, sizeof vAfter);
        // Lane i moves from step k + i to k + i + DRAW_LANES.
        vState = vState * jump.dwMul + jump.dwAdd;
    }
}

void BeginCrackDraws(void)
{
    dwStateBeforeBlock = dwRandomNext;
    FillDraws(dwStateBeforeBlock);
    drawsCrack.nNext = 0;
}

void RefillCrackDraws(void)
{
    // Taken first, as FillDraws overwrites adwState.
    dwStateBeforeBlock = drawsCrack.adwState[CRACK_DRAWS_BLOCK - 1];
    FillDraws(dwStateBeforeBlock);
    drawsCrack.nNext = 0;
}

void EndCrackDraws(void)
{
    // With nNext 3 this is adwState[2]; with 0, nothing of this block was read.
    dwRandomNext = drawsCrack.nNext > 0 ? drawsCrack.adwState[drawsCrack.nNext - 1] : dwStateBeforeBlock;
}
