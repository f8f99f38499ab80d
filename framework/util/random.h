// The plug-in's pseudo-random generator: the ISO C portable reference
// generator, so a seed gives the same numbers on every platform.
#pragma once

#include "platform/win16/win16.h"

enum : INT { FX_RAND_MAX = 32767 };

void FxSrand(UINT uSeed);
INT FxRand(void);  // 0 .. FX_RAND_MAX

// Seeds the generator with the low 16 bits of the clock's calendar time,
// which it keeps in lSeedTime.
void SeedRandomFromTime(void);

extern LONG lSeedTime;
