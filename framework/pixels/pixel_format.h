// The three pixel formats and the rules that read them as three 8-bit
// channels and store three channels back. Every effect converts through
// these, so the formats are defined once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/win16.h"

enum : INT {
    FX_BPP_GREY = 1,    // one byte, a grey level
    FX_BPP_RGB555 = 2,  // little-endian word: bits 0-4 channel 0, 5-9 channel 1, 10-14 channel 2
    FX_BPP_RGB = 3,     // bytes: channel 0 (red), 1 (green), 2 (blue)
};

// Entry v is 8 * v for v = 0..30; entry 31 is 255, so full intensity survives.
inline constexpr BYTE Expand5To8[32] = {0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120,
                                        128, 136, 144, 152, 160, 168, 176, 184, 192, 200, 208, 216, 224, 232, 240, 255};

// Expand5To8 as arithmetic, for the loops a compiler vectorizes (a table
// lookup keeps it from doing so).
constexpr BYTE Expand5To8Of(unsigned v)
{
    return v == 31 ? (BYTE)255 : (BYTE)(v << 3);
}

constexpr bool Expand5To8OfIsTheTable()
{
    for (unsigned v = 0; v < 32; ++v)
        if (Expand5To8Of(v) != Expand5To8[v]) return false;
    return true;
}
static_assert(Expand5To8OfIsTheTable());

// The grey value of three channels: (max + min) / 2, remainder dropped.
inline BYTE GreyOfChannels(BYTE c0, BYTE c1, BYTE c2)
{
    BYTE bMax = c0 > c1 ? c0 : c1;
    BYTE bMin = c0 < c1 ? c0 : c1;
    if (c2 > bMax) bMax = c2;
    if (c2 < bMin) bMin = c2;
    return (BYTE)((bMax + bMin) >> 1);
}

inline WORD Pack555(BYTE c0, BYTE c1, BYTE c2)
{
    return (WORD)(((c2 >> 3) << 10) | ((c1 >> 3) << 5) | (c0 >> 3));
}

inline WORD ReadWordLE(const BYTE* lp)
{
    return (WORD)(lp[0] | (lp[1] << 8));
}

inline void WriteWordLE(BYTE* lp, WORD w)
{
    lp[0] = (BYTE)(w & 0xFF);
    lp[1] = (BYTE)(w >> 8);
}

// Reads one pixel of the given format as three channels.
inline void ReadPixelChannels(const BYTE* lpPixel, INT nBytesPerPixel, BYTE* lpc3)
{
    if (nBytesPerPixel == FX_BPP_RGB) {
        lpc3[0] = lpPixel[0];
        lpc3[1] = lpPixel[1];
        lpc3[2] = lpPixel[2];
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        lpc3[0] = lpc3[1] = lpc3[2] = lpPixel[0];
    } else {
        WORD w = ReadWordLE(lpPixel);
        lpc3[0] = Expand5To8[w & 31];
        lpc3[1] = Expand5To8[(w >> 5) & 31];
        lpc3[2] = Expand5To8[(w >> 10) & 31];
    }
}

// Stores three channels as one pixel of the given format.
inline void StorePixelChannels(BYTE* lpPixel, INT nBytesPerPixel, BYTE c0, BYTE c1, BYTE c2)
{
    if (nBytesPerPixel == FX_BPP_RGB) {
        lpPixel[0] = c0;
        lpPixel[1] = c1;
        lpPixel[2] = c2;
    } else if (nBytesPerPixel == FX_BPP_GREY) {
        lpPixel[0] = GreyOfChannels(c0, c1, c2);
    } else {
        WriteWordLE(lpPixel, Pack555(c0, c1, c2));
    }
}
