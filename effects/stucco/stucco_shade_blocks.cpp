#include "effects/stucco/stucco_shade_blocks.h"

#include "effects/stucco/stucco_plane.h"

#if defined(__x86_64__)
#include <tmmintrin.h>

#define FX_SSSE3 __attribute__((target("ssse3")))

constexpr size_t BLOCK_PIXELS = 16;
constexpr LONG LIFT_TABLE_FIRST = 192;  // LiftFactor is the same up to it

static INT fBlocksReady;
// The pass's LiftFactor from LIFT_TABLE_FIRST on, sixteen entries a table.
alignas(16) static BYTE aabLift[4][16];
// v x 10 / d is the high half of v x 10 x wCrackFactor.
static WORD wCrackFactor;
// x / 100, for x a lift factor times a component, is the high half of
// x x DIVIDE_100, >> 6 (checked for the pass's factors).
constexpr WORD DIVIDE_100 = 41944;

INT PrepareShadeBlocks(LONG lDivisor, const INT* lpnLiftFactor)
{
    fBlocksReady = 0;
    if (!__builtin_cpu_supports("ssse3") || lDivisor <= 0 || lDivisor > 255) return 0;
    // Below the tables every component reads the tables' first entry.
    for (INT i = 0; i <= LIFT_TABLE_FIRST; ++i)
        if (lpnLiftFactor[i] != lpnLiftFactor[0]) return 0;
    for (INT i = 0; i < 64; ++i) aabLift[i / 16][i % 16] = (BYTE)lpnLiftFactor[LIFT_TABLE_FIRST + i];
    wCrackFactor = (WORD)((65536 + lDivisor - 1) / lDivisor);
    for (LONG v = 0; v < 256; ++v) {
        if (((DWORD)(v * 10) * wCrackFactor) >> 16 != (DWORD)(v * 10 / lDivisor)) return 0;
        // Every factor fits a byte, its products 16 bits, and divides as it should.
        for (INT i = 0; i < 256; ++i) {
            LONG f = lpnLiftFactor[i];
            if (f < 0 || f > 255 || (((DWORD)(f * v) * DIVIDE_100) >> 22) != (DWORD)(f * v / 100)) return 0;
        }
    }
    fBlocksReady = 1;
    return 1;
}

// LiftFactor of each byte of m.
FX_SSSE3 static inline __m128i LiftOf(__m128i m)
{
    __m128i x = _mm_subs_epu8(m, _mm_set1_epi8((char)LIFT_TABLE_FIRST));  // 0 below the tables
    __m128i q = _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F));
    __m128i f = _mm_setzero_si128();
    for (int t = 0; t < 4; ++t) {
        __m128i table = _mm_load_si128((const __m128i*)aabLift[t]);
        __m128i fromTable = _mm_shuffle_epi8(table, _mm_and_si128(x, _mm_set1_epi8(0x0F)));
        f = _mm_or_si128(f, _mm_and_si128(_mm_cmpeq_epi8(q, _mm_set1_epi8((char)t)), fromTable));
    }
    return f;
}

// (f x v) / 100 of 16-bit lanes, f below 130 and v below 256.
FX_SSSE3 static inline __m128i LiftWords(__m128i f, __m128i v)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(f, v), _mm_set1_epi16((short)DIVIDE_100)), 6);
}

// One component of sixteen pixels by their plane values p.
FX_SSSE3 static inline __m128i ShadeComponents(__m128i c, __m128i p, __m128i fLift, __m128i fSink)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i white = _mm_set1_epi8((char)0xFF);
    __m128i plain = _mm_adds_epu8(c, _mm_set1_epi8(6));
    __m128i lo = _mm_unpacklo_epi8(c, zero), hi = _mm_unpackhi_epi8(c, zero);
    __m128i ten = _mm_set1_epi16(10), factor = _mm_set1_epi16((short)wCrackFactor);
    __m128i crack = _mm_packus_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, ten), factor),
                                     _mm_mulhi_epu16(_mm_mullo_epi16(hi, ten), factor));
    __m128i lift = _mm_packus_epi16(LiftWords(_mm_unpacklo_epi8(fLift, zero), lo),
                                    LiftWords(_mm_unpackhi_epi8(fLift, zero), hi));
    // A shadow wall sinks the distance from white.
    __m128i e = _mm_xor_si128(c, white);
    __m128i sunk = _mm_packus_epi16(LiftWords(_mm_unpacklo_epi8(fSink, zero), _mm_unpacklo_epi8(e, zero)),
                                    LiftWords(_mm_unpackhi_epi8(fSink, zero), _mm_unpackhi_epi8(e, zero)));
    __m128i sink = _mm_xor_si128(sunk, white);
    __m128i mPlain = _mm_cmpeq_epi8(p, _mm_set1_epi8((char)PLANE_PLAIN));
    __m128i mCrack = _mm_cmpeq_epi8(p, _mm_set1_epi8((char)PLANE_CRACK));
    __m128i mLift = _mm_cmpeq_epi8(p, _mm_set1_epi8((char)PLANE_HIGHLIGHT));
    __m128i mSink = _mm_cmpeq_epi8(p, _mm_set1_epi8((char)PLANE_SHADOW));
    __m128i mAny = _mm_or_si128(_mm_or_si128(mPlain, mCrack), _mm_or_si128(mLift, mSink));
    __m128i out = _mm_andnot_si128(mAny, c);
    out = _mm_or_si128(out, _mm_and_si128(mPlain, plain));
    out = _mm_or_si128(out, _mm_and_si128(mCrack, crack));
    out = _mm_or_si128(out, _mm_and_si128(mLift, lift));
    return _mm_or_si128(out, _mm_and_si128(mSink, sink));
}

// Byte shuffles between three registers of 16 three-byte pixels and one
// register per channel: kSplit.aa[r][k] takes channel k's bytes out of
// register r, kJoin.aa[r][k] puts them back.
struct ShuffleMasks {
    alignas(16) signed char aa[3][3][16];
};
static constexpr ShuffleMasks SplitMasks()
{
    ShuffleMasks masks = {};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 16; ++j) {
                int g = 3 * j + k;
                masks.aa[r][k][j] = (signed char)(g / 16 == r ? g % 16 : -128);
            }
    return masks;
}
static constexpr ShuffleMasks JoinMasks()
{
    ShuffleMasks masks = {};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 16; ++b) {
                int g = 16 * r + b;
                masks.aa[r][k][b] = (signed char)(g % 3 == k ? g / 3 : -128);
            }
    return masks;
}
static constexpr ShuffleMasks kSplit = SplitMasks();
static constexpr ShuffleMasks kJoin = JoinMasks();

FX_SSSE3 static inline __m128i Mask(const ShuffleMasks& masks, int r, int k)
{
    return _mm_load_si128((const __m128i*)masks.aa[r][k]);
}

FX_SSSE3 static inline __m128i Channel(const __m128i* av, int k)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(av[0], Mask(kSplit, 0, k)),
                                     _mm_shuffle_epi8(av[1], Mask(kSplit, 1, k))),
                        _mm_shuffle_epi8(av[2], Mask(kSplit, 2, k)));
}

FX_SSSE3 static inline __m128i Joined(const __m128i* avChannel, int r)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(avChannel[0], Mask(kJoin, r, 0)),
                                     _mm_shuffle_epi8(avChannel[1], Mask(kJoin, r, 1))),
                        _mm_shuffle_epi8(avChannel[2], Mask(kJoin, r, 2)));
}

// All ones for the pixels that have relief.
FX_SSSE3 static inline __m128i ReliefMask(const BYTE* lpbHigh, const BYTE* lpbBlack)
{
    __m128i relief = _mm_or_si128(_mm_loadu_si128((const __m128i*)lpbHigh), _mm_loadu_si128((const __m128i*)lpbBlack));
    return _mm_xor_si128(_mm_cmpeq_epi8(relief, _mm_setzero_si128()), _mm_set1_epi8((char)0xFF));
}

FX_SSSE3 static size_t ShadeRgbBlocksSsse3(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh,
                                           const BYTE* lpbBlack, size_t cPixels)
{
    size_t cDone = cPixels / BLOCK_PIXELS * BLOCK_PIXELS;
    for (size_t i = 0; i < cDone; i += BLOCK_PIXELS) {
        __m128i avSource[3], avBuffer[3], avOut[3];
        for (int r = 0; r < 3; ++r) {
            avSource[r] = _mm_loadu_si128((const __m128i*)(lpSource + 3 * i + 16 * r));
            avBuffer[r] = _mm_loadu_si128((const __m128i*)(lpBuffer + 3 * i + 16 * r));
        }
        __m128i c0 = Channel(avSource, 0), c1 = Channel(avSource, 1), c2 = Channel(avSource, 2);
        __m128i p = Channel(avBuffer, 0);
        // A highlight wall lifts by the largest component; a shadow wall
        // sinks by the largest distance from white, the smallest's.
        __m128i fLift = LiftOf(_mm_max_epu8(_mm_max_epu8(c0, c1), c2));
        __m128i fSink = LiftOf(_mm_xor_si128(_mm_min_epu8(_mm_min_epu8(c0, c1), c2), _mm_set1_epi8((char)0xFF)));
        avOut[0] = ShadeComponents(c0, p, fLift, fSink);
        avOut[1] = ShadeComponents(c1, p, fLift, fSink);
        avOut[2] = ShadeComponents(c2, p, fLift, fSink);
        __m128i keep = ReliefMask(lpbHigh + i, lpbBlack + i);
        __m128i avKeep[3] = {keep, keep, keep};
        for (int r = 0; r < 3; ++r) {
            __m128i kept = Joined(avKeep, r);
            __m128i out = _mm_or_si128(_mm_andnot_si128(kept, Joined(avOut, r)), _mm_and_si128(kept, avBuffer[r]));
            _mm_storeu_si128((__m128i*)(lpBuffer + 3 * i + 16 * r), out);
        }
    }
    return cDone;
}

// Three equal components stay equal: the grey is the shaded one.
FX_SSSE3 static size_t ShadeGreyBlocksSsse3(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh,
                                            const BYTE* lpbBlack, size_t cPixels)
{
    size_t cDone = cPixels / BLOCK_PIXELS * BLOCK_PIXELS;
    for (size_t i = 0; i < cDone; i += BLOCK_PIXELS) {
        __m128i c = _mm_loadu_si128((const __m128i*)(lpSource + i));
        __m128i p = _mm_loadu_si128((const __m128i*)(lpBuffer + i));
        __m128i out = ShadeComponents(c, p, LiftOf(c), LiftOf(_mm_xor_si128(c, _mm_set1_epi8((char)0xFF))));
        __m128i keep = ReliefMask(lpbHigh + i, lpbBlack + i);
        _mm_storeu_si128((__m128i*)(lpBuffer + i), _mm_or_si128(_mm_andnot_si128(keep, out), _mm_and_si128(keep, p)));
    }
    return cDone;
}

size_t ShadeRgbBlocks(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh, const BYTE* lpbBlack, size_t cPixels)
{
    return fBlocksReady ? ShadeRgbBlocksSsse3(lpBuffer, lpSource, lpbHigh, lpbBlack, cPixels) : 0;
}

size_t ShadeGreyBlocks(BYTE* lpBuffer, const BYTE* lpSource, const BYTE* lpbHigh, const BYTE* lpbBlack, size_t cPixels)
{
    return fBlocksReady ? ShadeGreyBlocksSsse3(lpBuffer, lpSource, lpbHigh, lpbBlack, cPixels) : 0;
}

#else

INT PrepareShadeBlocks(LONG, const INT*)
{
    return 0;
}
size_t ShadeRgbBlocks(BYTE*, const BYTE*, const BYTE*, const BYTE*, size_t)
{
    return 0;
}
size_t ShadeGreyBlocks(BYTE*, const BYTE*, const BYTE*, const BYTE*, size_t)
{
    return 0;
}

#endif
