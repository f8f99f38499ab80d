/*
 * Reduces a row of grey, RGB or 15-bit pixels to one lightness byte a pixel, choosing the loop
 * once per row so that no pixel tests the format.
 */
#include "framework/pixels/lightness_row.h"

#include <cstring>

#include "framework/pixels/pixel_format.h"
#include "framework/util/vector_clones.h"

// One loop a format, each simple enough for the compiler to vectorize.
FX_VECTOR_CLONES static void LightnessOfRgbRow(BYTE* lpbOut, const BYTE* lpRow, size_t cPixels)
{
    for (size_t j = 0; j < cPixels; ++j) lpbOut[j] = GreyOfChannels(lpRow[3 * j], lpRow[3 * j + 1], lpRow[3 * j + 2]);
}

FX_VECTOR_CLONES static void LightnessOf555Row(BYTE* lpbOut, const BYTE* lpRow, size_t cPixels)
{
    for (size_t j = 0; j < cPixels; ++j) {
        unsigned w = ReadWordLE(lpRow + 2 * j);
        // Bit 15 is masked off. The word 0x7C1F gives channels 255, 0 and 255, so lightness 127.
        lpbOut[j] = GreyOfChannels(Expand5To8Of(w & 31), Expand5To8Of((w >> 5) & 31), Expand5To8Of((w >> 10) & 31));
    }
}

// A grey pixel is its own lightness, (v + v) / 2, hence the plain copy, for which the rows must
// not overlap. Any size other than 1 or 3 is read as two-byte words.
void LightnessOfRow(BYTE* lpbOut, const BYTE* lpRow, size_t cPixels, INT nBytesPerPixel)
{
    // memcpy needs valid pointers even for 0 bytes; returning here lets an empty row come with
    // null ones.
    if (cPixels == 0) return;
    if (nBytesPerPixel == FX_BPP_GREY)
        memcpy(lpbOut, lpRow, cPixels);
    else if (nBytesPerPixel == FX_BPP_RGB)
        LightnessOfRgbRow(lpbOut, lpRow, cPixels);
    else
        LightnessOf555Row(lpbOut, lpRow, cPixels);
}
