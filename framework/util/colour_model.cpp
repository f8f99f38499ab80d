// The colour model's conversions, in integer arithmetic only.
#include "framework/util/colour_model.h"

#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"

// Converts pixels between three 8-bit channels and a hue, saturation and lightness triple, stored
// in that byte order. Hue runs round a circle of 252 units, six sextants of 42, so it fits a byte.
// The 15-bit functions expand the word to 8-bit channels and use the same conversions.
enum : INT { HUE_SEXTANT = 42, HUE_CIRCLE = 6 * HUE_SEXTANT };

static void SetRgb(BYTE* lpRgb, BYTE c0, BYTE c1, BYTE c2)
{
    lpRgb[0] = c0;
    lpRgb[1] = c1;
    lpRgb[2] = c2;
}

// x of 42 units of the way from lo to hi, truncating.
static BYTE Ramp(INT nLo, INT nHi, INT x)
{
    return (BYTE)(nLo + (nHi - nLo) * x / HUE_SEXTANT);
}

void RgbToHls(BYTE c0, BYTE c1, BYTE c2, BYTE* lpHls)
{
    INT nMax = c0 > c1 ? c0 : c1;
    INT nMin = c0 < c1 ? c0 : c1;
    if (c2 > nMax) nMax = c2;
    if (c2 < nMin) nMin = c2;
    INT nLightness = (nMax + nMin) / 2;
    // Greys leave here, which keeps nDelta and nSum from being zero in the divisions below.
    if (nMax == nMin) {
        lpHls[0] = 0;
        lpHls[1] = 0;
        lpHls[2] = (BYTE)nLightness;
        return;
    }

    INT nDelta = nMax - nMin;
    INT nSum = nMax + nMin;
    // The sum, mirrored above 255, is the widest spread this lightness allows, so saturation stays
    // within 0..255. Channels 200, 100, 50 give 150 * 255 / 250 = 153, with hue 14 and lightness
    // 125.
    if (nSum > 255) nSum = 510 - nSum;
    INT nSaturation = nDelta * 255 / nSum;

    // Ties go to channel 0, then channel 1; C++ division truncates toward zero.
    INT nHue;
    if (c0 == nMax)
        nHue = (c1 - c2) * HUE_SEXTANT / nDelta;
    else if (c1 == nMax)
        nHue = (c2 - c0) * HUE_SEXTANT / nDelta + 2 * HUE_SEXTANT;
    else
        nHue = (c0 - c1) * HUE_SEXTANT / nDelta + 4 * HUE_SEXTANT;
    // Only the channel 0 case can be negative: 200, 50, 100 gives -14, which wraps to 238.
    if (nHue < 0) nHue += HUE_CIRCLE;

    lpHls[0] = (BYTE)nHue;
    lpHls[1] = (BYTE)nSaturation;
    lpHls[2] = (BYTE)nLightness;
}

void HlsToRgb(BYTE bHue, BYTE bSaturation, BYTE bLightness, BYTE* lpRgb)
{
    INT nLightness = bLightness;
    if (bSaturation == 0) {
        SetRgb(lpRgb, bLightness, bLightness, bLightness);
        return;
    }
    // Hues 253 to 255 wrap to 1 to 3; 252 stays and yields the same colour as 0.
    INT h = bHue > HUE_CIRCLE ? bHue - HUE_CIRCLE : bHue;
    INT nRoom = nLightness <= 127 ? nLightness : 255 - nLightness;
    // The distance to the nearer end limits the spread, so both ends stay within a byte. Hue 14,
    // saturation 153, lightness 125 give t = 75, ends 50 and 200, and a middle channel of 100.
    INT t = bSaturation * nRoom / 255;
    // One step from either end snaps to it, so full saturation reaches 0 and 255.
    INT nLo = nLightness - t;
    if (nLo == 1) nLo = 0;
    INT nHi = nLightness + t;
    if (nHi == 254) nHi = 255;

    BYTE bLo = (BYTE)nLo, bHi = (BYTE)nHi;
    if (h < HUE_SEXTANT)
        SetRgb(lpRgb, bHi, Ramp(nLo, nHi, h), bLo);
    else if (h < 2 * HUE_SEXTANT)
        SetRgb(lpRgb, Ramp(nLo, nHi, 2 * HUE_SEXTANT - h), bHi, bLo);
    else if (h < 3 * HUE_SEXTANT)
        SetRgb(lpRgb, bLo, bHi, Ramp(nLo, nHi, h - 2 * HUE_SEXTANT));
    else if (h < 4 * HUE_SEXTANT)
        SetRgb(lpRgb, bLo, Ramp(nLo, nHi, 4 * HUE_SEXTANT - h), bHi);
    else if (h < 5 * HUE_SEXTANT)
        SetRgb(lpRgb, Ramp(nLo, nHi, h - 4 * HUE_SEXTANT), bLo, bHi);
    else
        SetRgb(lpRgb, bHi, bLo, Ramp(nLo, nHi, HUE_CIRCLE - h));
}

// Equals the lightness byte from Pixel555ToHls, without working out hue and saturation.
BYTE Lightness555(WORD wPixel)
{
    BYTE abRgb[3];
    Expand555(wPixel, abRgb);
    return GreyOfChannels(abRgb[0], abRgb[1], abRgb[2]);
}

void Pixel555ToHls(WORD wPixel, BYTE* lpHls)
{
    BYTE abRgb[3];
    Expand555(wPixel, abRgb);
    RgbToHls(abRgb[0], abRgb[1], abRgb[2], lpHls);
}

// Packing drops the low three bits of each channel and leaves bit 15 clear.
WORD HlsToPixel555(const BYTE* lpHls)
{
    BYTE abRgb[3];
    HlsToRgb(lpHls[0], lpHls[1], lpHls[2], abRgb);
    return Pack555(abRgb[0], abRgb[1], abRgb[2]);
}
