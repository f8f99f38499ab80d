// One generator per loaded plug-in; nothing but the plug-in draws from it.
#include "framework/util/random.h"

// Unseeded, the generator runs as if seeded with 1, as the C library's does.
static DWORD dwRandomNext = 1;

void FxSrand(UINT uSeed)
{
    dwRandomNext = uSeed;
}

INT FxRand(void)
{
    dwRandomNext = dwRandomNext * 1103515245u + 12345u;
    return (INT)((dwRandomNext / 65536u) % 32768u);
}

LONG lSeedTime;

void SeedRandomFromTime(void)
{
    lSeedTime = Win16Time();
    FxSrand((UINT)(lSeedTime & 0xFFFF));
}
