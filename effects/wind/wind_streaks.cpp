#include "effects/wind/wind_streaks.h"

#include <cstdint>
#include <cstring>

#include "framework/pixels/lightness_row.h"
#include "framework/pixels/pixel_format.h"
#include "framework/util/random.h"
#include "framework/util/vector_clones.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are painted as little-endian words");

constexpr size_t WIND_ROW_PIXELS_MAX = 32768;  // columns 0 to 32767

constexpr size_t RUN_SEEN_MAX = 16;  // darker pixels counted ahead of every pixel at once
constexpr size_t LIGHT_PAD = 64;     // lightness 255 beyond both ends of the row: no pixel is darker
constexpr size_t PAINT_PIXELS = 16;  // pixels painted at once from a streak's start, past its end too
constexpr size_t PAINT_PAD = 16;     // pixels of room beyond both ends of a painted row
constexpr size_t DARKER_MAX = 50;    // a streak of step 20 is spent after 50 darker pixels

// How many darker pixels spend a streak of step 2 * (10 + i).
struct DarkerLimits {
    BYTE ab[20];
};
static constexpr DarkerLimits DarkerLimitsOfSteps()
{
    DarkerLimits limits = {};
    for (INT i = 0; i < 20; ++i) limits.ab[i] = (BYTE)((1000 + 2 * (10 + i) - 1) / (2 * (10 + i)));
    return limits;
}
static constexpr DarkerLimits darkerLimits = DarkerLimitsOfSteps();
static_assert(darkerLimits.ab[0] == DARKER_MAX && LIGHT_PAD > DARKER_MAX);
// A run seen ahead that stops short of RUN_SEEN_MAX is the streak's whole run.
static_assert(darkerLimits.ab[19] > RUN_SEEN_MAX);

typedef BYTE RunLanes __attribute__((vector_size(32)));
// The runs of the last vector, reaching past the row, read the pad too.
static_assert(LIGHT_PAD >= RUN_SEEN_MAX + sizeof(RunLanes));

static BYTE abLightPadded[LIGHT_PAD + WIND_ROW_PIXELS_MAX + LIGHT_PAD];
static BYTE abRunSeen[WIND_ROW_PIXELS_MAX + sizeof(RunLanes)];  // darker pixels after each, up to RUN_SEEN_MAX
static BYTE abHeldPadded[3 * (PAINT_PAD + WIND_ROW_PIXELS_MAX + PAINT_PAD)];
static WORD awKeepPadded[PAINT_PAD + WIND_ROW_PIXELS_MAX + PAINT_PAD];
static WORD awTakePadded[PAINT_PAD + WIND_ROW_PIXELS_MAX + PAINT_PAD];

// The painted rows, from their first pixel: the pads lie before it.
static inline BYTE* HeldRow(INT nBpp)
{
    return abHeldPadded + PAINT_PAD * (size_t)nBpp;
}
static WORD* const lpwKeepRow = awKeepPadded + PAINT_PAD;
static WORD* const lpwTakeRow = awTakePadded + PAINT_PAD;

// For each pixel, how many pixels after it in the scan direction lDir are
// darker, counting up to RUN_SEEN_MAX: the pixels of a whole vector at once.
// The last vector reaches past the row into the pad.
static inline __attribute__((always_inline)) void RunsSeen(const BYTE* lpbLight, size_t cPixels, ptrdiff_t lDir)
{
    for (size_t i = 0; i < cPixels; i += sizeof(RunLanes)) {
        RunLanes vLight, vRun = {};
        memcpy(&vLight, lpbLight + i, sizeof vLight);
        vRun += (BYTE)RUN_SEEN_MAX;
        // Down to the nearest pixel, so that it is the one that counts.
        for (ptrdiff_t k = (ptrdiff_t)RUN_SEEN_MAX; k >= 1; --k) {
            RunLanes vAhead, vDarkerCount = {};
            memcpy(&vAhead, lpbLight + (ptrdiff_t)i + k * lDir, sizeof vAhead);
            vDarkerCount += (BYTE)(k - 1);
            vRun = vAhead >= vLight ? vDarkerCount : vRun;
        }
        memcpy(abRunSeen + i, &vRun, sizeof vRun);
    }
}

FX_VECTOR_CLONES static void RunsSeenRightward(const BYTE* lpbLight, size_t cPixels)
{
    RunsSeen(lpbLight, cPixels, 1);
}

FX_VECTOR_CLONES static void RunsSeenLeftward(const BYTE* lpbLight, size_t cPixels)
{
    RunsSeen(lpbLight, cPixels, -1);
}

// The darker pixels after pixel i, at most cMax, once more than RUN_SEEN_MAX
// of them are known.
static size_t LongRun(const BYTE* lpbLight, size_t i, LONG lScan, size_t cMax)
{
    const BYTE* lpbStart = lpbLight + i;
    BYTE bLight = *lpbStart;
    size_t k = RUN_SEEN_MAX;
    while (k < cMax && lpbStart[(ptrdiff_t)(k + 1) * lScan] < bLight) ++k;
    return k;
}

// A pixel as the record's format stores it, in the low bytes of a word:
// 15-bit pixels lose bit 15.
static inline uint64_t StoredPixel(const BYTE* lpPixel, INT nBpp)
{
    if (nBpp == FX_BPP_RGB) return lpPixel[0] | (uint64_t)lpPixel[1] << 8 | (uint64_t)lpPixel[2] << 16;
    if (nBpp == FX_BPP_GREY) return lpPixel[0];
    return ReadWordLE(lpPixel) & 0x7FFFu;
}

// Paints the streak of cLength pixels from pixel i with its first pixel,
// PAINT_PIXELS at a time (eight bytes a store) in the scan direction; the
// pixels painted past its end belong to the streaks after it, which are
// painted later.
static inline __attribute__((always_inline)) void PaintHeldSpan(BYTE* lpHeld, const BYTE* lpSource, INT nBpp, size_t i,
                                                                size_t cLength, LONG lScan)
{
    uint64_t uPixel = StoredPixel(lpSource + i * (size_t)nBpp, nBpp);
    // The eight-byte words of a run of the pixel: word k is auWords[k % 3].
    uint64_t auWords[3];
    if (nBpp == FX_BPP_RGB) {
        uint64_t u = uPixel * 0x0001000001000001u;
        auWords[0] = u;
        auWords[1] = (u >> 16) | (u >> 16 << 48);
        auWords[2] = (u >> 8) | (u >> 8 << 48);
    } else {
        auWords[0] = auWords[1] = auWords[2] = uPixel * (nBpp == FX_BPP_GREY ? 0x0101010101010101u : 0x0001000100010001u);
    }
    size_t j = 0;
    do {
        ptrdiff_t iFirst = lScan > 0 ? (ptrdiff_t)(i + j) : (ptrdiff_t)(i - j - (PAINT_PIXELS - 1));
        BYTE* lpFirst = lpHeld + iFirst * nBpp;
        for (INT k = 0; k < 2 * nBpp; ++k) memcpy(lpFirst + 8 * k, &auWords[k % 3], 8);
        j += PAINT_PIXELS;
    } while (j < cLength);
}

WORD WindFadeFactor(INT t)
{
    // The least k that reaches 65536 * q / v for every v, q being v * t / 500.
    // For every t from 0 to 499 it also stays below 65536 * (q + 1) / v, so
    // that v * k >> 16 is q (the tests try every v and t).
    DWORD dwLeast = 0;
    for (DWORD v = 1; v < 256; ++v) {
        DWORD q = v * (DWORD)t / 500;
        DWORD dwReach = (65536 * q + v - 1) / v;
        if (dwReach > dwLeast) dwLeast = dwReach;
    }
    return (WORD)dwLeast;
}

// A streak's pixel j fades by max(j - 1, 0) steps: its keep and take
// factors for each step (index step / 2 - 10) and j up to the last pixel
// painted for a streak of DARKER_MAX + 1, in the scan order and reversed.
constexpr size_t FADE_PIXELS = 64;
static_assert(FADE_PIXELS >= (DARKER_MAX + 1 + PAINT_PIXELS - 1) / PAINT_PIXELS * PAINT_PIXELS);
static WORD awKeepOfStep[20][FADE_PIXELS], awTakeOfStep[20][FADE_PIXELS];
static WORD awKeepOfStepReversed[20][FADE_PIXELS], awTakeOfStepReversed[20][FADE_PIXELS];
static INT fFadeFactorsBuilt;

static void BuildFadeFactors(void)
{
    WORD awFactor[500];
    for (INT t = 0; t < 500; ++t) awFactor[t] = WindFadeFactor(t);
    for (size_t s = 0; s < 20; ++s)
        for (size_t j = 0; j < FADE_PIXELS; ++j) {
            // Past a spent streak the factors are never used: held at the last.
            size_t t = (j == 0 ? 0 : j - 1) * (10 + s);
            if (t > 499) t = 499;
            awKeepOfStep[s][j] = awKeepOfStepReversed[s][FADE_PIXELS - 1 - j] = t == 0 ? 0 : awFactor[500 - t];
            awTakeOfStep[s][j] = awTakeOfStepReversed[s][FADE_PIXELS - 1 - j] = awFactor[t];
        }
    fFadeFactorsBuilt = 1;
}

// The fade factors of the streak of cLength pixels from pixel i, of step
// index iStep, PAINT_PIXELS at a time as its colour is painted.
static inline __attribute__((always_inline)) void PaintFadeSpan(WORD* lpwKeep, WORD* lpwTake, size_t i, size_t iStep,
                                                                size_t cLength, LONG lScan)
{
    constexpr size_t cbBlock = PAINT_PIXELS * sizeof(WORD);
    size_t j = 0;
    do {
        // Scanned leftward, the PAINT_PIXELS pixels from j run down the row.
        if (lScan > 0) {
            memcpy(lpwKeep + i + j, &awKeepOfStep[iStep][j], cbBlock);
            memcpy(lpwTake + i + j, &awTakeOfStep[iStep][j], cbBlock);
        } else {
            ptrdiff_t iFirst = (ptrdiff_t)(i - j - (PAINT_PIXELS - 1));
            size_t iReversed = FADE_PIXELS - j - PAINT_PIXELS;
            memcpy(lpwKeep + iFirst, &awKeepOfStepReversed[iStep][iReversed], cbBlock);
            memcpy(lpwTake + iFirst, &awTakeOfStepReversed[iStep][iReversed], cbBlock);
        }
        j += PAINT_PIXELS;
    } while (j < cLength);
}

// The streaks one after another in the scan order, each painted as it is
// found: its colour, and with fFade its fade. The painting does not hold up
// the next streak, which needs only the runs seen ahead. Inlined once per
// format and kind.
static inline __attribute__((always_inline)) void PaintStreaks(const BYTE* lpSource, size_t cPixels, INT nBpp,
                                                               LONG lScan, INT fFade)
{
    const BYTE* lpbLight = abLightPadded + LIGHT_PAD;
    BYTE* lpHeld = HeldRow(nBpp);
    for (size_t n = 0; n < cPixels;) {
        size_t i = lScan > 0 ? n : cPixels - 1 - n;
        size_t iStep = (size_t)(FxRand() % 20);
        size_t cDarker = abRunSeen[i];
        if (cDarker == RUN_SEEN_MAX) cDarker = LongRun(lpbLight, i, lScan, darkerLimits.ab[iStep]);
        PaintHeldSpan(lpHeld, lpSource, nBpp, i, cDarker + 1, lScan);
        if (fFade) PaintFadeSpan(lpwKeepRow, lpwTakeRow, i, iStep, cDarker + 1, lScan);
        n += cDarker + 1;
    }
}

WindStreakRows WindPaintStreaks(const BYTE* lpSource, size_t cPixels, INT nBytesPerPixel, LONG lScan, INT fFade)
{
    WindStreakRows rows = {HeldRow(nBytesPerPixel), lpwKeepRow, lpwTakeRow};
    if (cPixels == 0) return rows;
    if (fFade && !fFadeFactorsBuilt) BuildFadeFactors();
    BYTE* lpbLight = abLightPadded + LIGHT_PAD;
    LightnessOfRow(lpbLight, lpSource, cPixels, nBytesPerPixel);
    memset(lpbLight - LIGHT_PAD, 255, LIGHT_PAD);
    memset(lpbLight + cPixels, 255, LIGHT_PAD);
    if (lScan > 0)
        RunsSeenRightward(lpbLight, cPixels);
    else
        RunsSeenLeftward(lpbLight, cPixels);

    if (nBytesPerPixel == FX_BPP_RGB) {
        if (fFade)
            PaintStreaks(lpSource, cPixels, FX_BPP_RGB, lScan, 1);
        else
            PaintStreaks(lpSource, cPixels, FX_BPP_RGB, lScan, 0);
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        if (fFade)
            PaintStreaks(lpSource, cPixels, FX_BPP_GREY, lScan, 1);
        else
            PaintStreaks(lpSource, cPixels, FX_BPP_GREY, lScan, 0);
    } else {
        if (fFade)
            PaintStreaks(lpSource, cPixels, FX_BPP_RGB555, lScan, 1);
        else
            PaintStreaks(lpSource, cPixels, FX_BPP_RGB555, lScan, 0);
    }
    return rows;
}
