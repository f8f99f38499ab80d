// The plug-in's pseudo-random generator: the ISO C portable reference
// generator, so a seed gives the same numbers on every platform.
#pragma once

#include "platform/win16/win16.h"

enum : INT { FX_RAND_MAX = 32767 };

// The generator's state: one per loaded plug-in; nothing but the plug-in
// draws from it. Unseeded it runs as if seeded with 1.
extern DWORD dwRandomNext;

void FxSrand(UINT uSeed);

// 0 .. FX_RAND_MAX. Inline: Stucco's cracks draw three numbers a step.
inline INT FxRand(void)
{
    dwRandomNext = dwRandomNext * 1103515245u + 12345u;
    return (INT)((dwRandomNext / 65536u) % 32768u);
}

// Seeds the generator with the low 16 bits of the clock's calendar time,
// which it keeps in lSeedTime.
void SeedRandomFromTime(void);

extern LONG lSeedTime;
