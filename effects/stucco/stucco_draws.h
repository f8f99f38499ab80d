// The draws of the crack steps, worked out ahead of the walks. A step takes
// three numbers from the generator, and what a walk makes of them (which
// way to move, the number its stamp test compares) does not depend on the
// walk, so a block of steps is computed at once, eight to a vector, and the
// walks read it. The generator's state is set to the step last read when
// the phases stop reading: at each Progress call and at their end.
#pragma once

#include "platform/win16/win16.h"

inline constexpr INT CRACK_DRAWS_BLOCK = 256;  // steps worked out at once

// What a step's first two draws say: a below 10, a above 90, b below 10.
inline constexpr DWORD STEP_ACROSS_DOWN = 1;  // towards the lower row or column, if within one of home
inline constexpr DWORD STEP_ACROSS_UP = 2;    // towards the higher, if within one of home
inline constexpr DWORD STEP_BACK = 4;         // one back, if at the furthest reached

typedef struct tagCrackDraws {
    DWORD adwMoves[CRACK_DRAWS_BLOCK];  // STEP_ flags
    DWORD adwStamp[CRACK_DRAWS_BLOCK];  // the third draw as FractionOf(c, 1000)
    DWORD adwState[CRACK_DRAWS_BLOCK];  // the generator's state after the step
    INT nNext;                          // the next step to read; CRACK_DRAWS_BLOCK when spent
} CrackDraws;

extern CrackDraws drawsCrack;

// Starts reading at the generator's state; the block ahead is dropped.
void BeginCrackDraws(void);
// Works out the next block from the state after the last one.
void RefillCrackDraws(void);
// Sets the generator's state to the one after the last step read.
void EndCrackDraws(void);
