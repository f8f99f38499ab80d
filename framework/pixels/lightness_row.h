// The lightness of a whole row: each pixel's grey value (GreyOfChannels of
// its three channels as ReadPixelChannels reads them), one byte a pixel.
#pragma once

#include <cstddef>

#include "platform/win16/win16.h"

void LightnessOfRow(BYTE* lpbOut, const BYTE* lpRow, size_t cPixels, INT nBytesPerPixel);
