// A compact hue-lightness-saturation model with byte components, and its
// use on 15-bit pixels. Hue runs round a circle of 252: 0 is pure channel 0,
// 84 pure channel 1, 168 pure channel 2; grey has hue 0.
#pragma once

#include "platform/win16/win16.h"

// lpHls receives hue, saturation, lightness, in that order.
void RgbToHls(BYTE c0, BYTE c1, BYTE c2, BYTE* lpHls);
// Hues 252 to 255 count as 0 to 3.
void HlsToRgb(BYTE bHue, BYTE bSaturation, BYTE bLightness, BYTE* lpRgb);

// (max + min) / 2 of the pixel's three expanded channels.
BYTE Lightness555(WORD wPixel);
void Pixel555ToHls(WORD wPixel, BYTE* lpHls);
// Bit 15 of the result is 0.
WORD HlsToPixel555(const BYTE* lpHls);
