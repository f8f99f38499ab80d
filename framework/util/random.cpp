// One generator per loaded plug-in; nothing but the plug-in draws from it.
#include "framework/util/random.h"

// Unseeded, the generator runs as if seeded with 1, as the C library's does.
DWORD dwRandomNext = 1;

void FxSrand(UINT uSeed)
{
    dwRandomNext = uSeed;
}

LONG lSeedTime;

void SeedRandomFromTime(void)
{
    lSeedTime = Win16Time();
    FxSrand((UINT)(lSeedTime & 0xFFFF));
}
