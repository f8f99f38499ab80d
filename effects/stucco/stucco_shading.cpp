// Stucco's relief and shading, row by row over the plane in the result
// image: each row is read back into the host's row buffer, shaded in place
// and stored.
#include "effects/stucco/stucco_shading.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/stucco/stucco_cracks.h"
#include "effects/stucco/stucco_ids.h"
#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_settings.h"
#include "effects/stucco/stucco_shade_blocks.h"
#include "framework/pixels/lightness_row.h"
#include "framework/pixels/pixel_format.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "framework/plugin/row_driver.h"

const INT GRAD_DOWN[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
const INT GRAD_UP[9] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
const INT GRAD_RIGHT[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
const INT GRAD_LEFT[9] = {1, 0, -1, 1, 0, -1, 1, 0, -1};

const INT CrackDivisor[11] = {25, 24, 22, 21, 20, 18, 16, 14, 13, 12, 11};
INT LiftFactor[256];
INT anLightness[9];

enum : INT {
    RELIEF_HIGHLIGHT_MIN = 90,  // a highlight response above it lifts the pixel
    RELIEF_SHADOW_MIN = 200,    // a shadow response above it turns the pixel black
    ROW_PIXELS_MAX = 32767,     // a region is at most that wide
};

// The lightness of each source row is computed once, when a row first
// enters a neighbourhood, and kept while it stays in one: three rows, each
// slot tagged with the row it holds.
static BYTE abLightnessRows[3][ROW_PIXELS_MAX];
static LONG alLightnessRowOf[3];
static const BYTE* alpbLightness[3];  // the rows above, here and below

// The light direction (0..7 from the top left, -1 none), read afresh for
// every row: the panel may change it whenever Progress runs.
static INT iReliefLight;

void BuildLiftFactor(void)
{
    for (INT i = 0; i < 256; ++i) {
        INT f = 100;
        while (f < 130 && (LONG)i * f / 100 < 255) ++f;
        LiftFactor[i] = (INT)(f - 1);
    }
}

// The per-pixel steps are inline here for the row loop; the exported
// functions are the same steps.
static inline void LoadNeighbourhood(INT i)
{
    const BYTE* lpbAbove = alpbLightness[0] + i;
    const BYTE* lpbHere = alpbLightness[1] + i;
    const BYTE* lpbBelow = alpbLightness[2] + i;
    anLightness[0] = lpbAbove[-1];
    anLightness[1] = lpbAbove[0];
    anLightness[2] = lpbAbove[1];
    anLightness[3] = lpbHere[-1];
    anLightness[4] = lpbHere[0];
    anLightness[5] = lpbHere[1];
    anLightness[6] = lpbBelow[-1];
    anLightness[7] = lpbBelow[0];
    anLightness[8] = lpbBelow[1];
}

void LoadLightnessNeighbourhood(INT i)
{
    LoadNeighbourhood(i);
}

// Written out, so that a kernel known where it is used (the four are
// constant) folds to a few additions.
static inline INT KernelResponse(const INT* k)
{
    const INT* l = anLightness;
    INT nSum = (INT)(k[0] * l[0] + k[1] * l[1] + k[2] * l[2] + k[3] * l[3] + k[4] * l[4] + k[5] * l[5] + k[6] * l[6] +
                     k[7] * l[7] + k[8] * l[8]);
    return nSum < 0 ? (INT)0 : nSum > 255 ? (INT)255 : nSum;
}

INT ApplyKernel(const INT* lpnKernel)
{
    return KernelResponse(lpnKernel);
}

static BYTE LargestOf(const BYTE* lpbColour)
{
    BYTE b = lpbColour[0] > lpbColour[1] ? lpbColour[0] : lpbColour[1];
    return b > lpbColour[2] ? b : lpbColour[2];
}

static inline void ShadePixel(BYTE* lpbColour, BYTE bPlane, LONG lDivisor)
{
    switch (bPlane) {
    case PLANE_PLAIN:
        for (INT k = 0; k < 3; ++k) lpbColour[k] = lpbColour[k] > 249 ? (BYTE)255 : (BYTE)(lpbColour[k] + 6);
        break;
    case PLANE_CRACK:
        for (INT k = 0; k < 3; ++k) lpbColour[k] = (BYTE)((LONG)lpbColour[k] * 10 / lDivisor);
        break;
    case PLANE_HIGHLIGHT: {
        LONG f = LiftFactor[LargestOf(lpbColour)];
        for (INT k = 0; k < 3; ++k) lpbColour[k] = (BYTE)(f * lpbColour[k] / 100);
        break;
    }
    case PLANE_SHADOW: {
        BYTE abFromWhite[3] = {(BYTE)(255 - lpbColour[0]), (BYTE)(255 - lpbColour[1]), (BYTE)(255 - lpbColour[2])};
        LONG f = LiftFactor[LargestOf(abFromWhite)];
        for (INT k = 0; k < 3; ++k) lpbColour[k] = (BYTE)(255 - f * abFromWhite[k] / 100);
        break;
    }
    default: break;
    }
}

void ShadeByPlane(BYTE* lpbColour, BYTE bPlane, LONG lDivisor)
{
    ShadePixel(lpbColour, bPlane, lDivisor);
}

// Every rule of ShadePixel as a table of the component, built for each pass
// (its divisor and lift factors): one for untouched cells, one for cracks,
// one that keeps the colour, and one per lift factor for each kind of wall.
// A pixel picks its table from its plane value and, for a wall, the largest
// or smallest component, without a branch: the plane values fall at random.
enum : INT {
    SHADE_PLAIN = 0,
    SHADE_CRACK = 1,
    SHADE_KEEP = 2,
    SHADE_LIFT = 3,  // LiftFactor 99 .. 129, one table each, for highlight walls
    LIFT_FACTORS = 31,
    SHADE_SINK = SHADE_LIFT + LIFT_FACTORS,  // the same for shadow walls
    SHADE_TABLES = SHADE_SINK + LIFT_FACTORS,
    LIFT_FACTOR_LEAST = 99,
};
static BYTE abShadeTables[SHADE_TABLES][256];
// The same tables from 5-bit channel to 5-bit channel, for 15-bit pixels.
static BYTE abShade5Tables[SHADE_TABLES][32];
static BYTE abTableOfPlane[256];         // the table of a plane value that is no wall (0 for walls)
static BYTE abHighlightMask[256];        // 0xFF for a highlight wall, else 0
static BYTE abShadowMask[256];           // 0xFF for a shadow wall, else 0
static BYTE abLiftTableOfLargest[256];   // a highlight wall's table by the largest component
static BYTE abSinkTableOfSmallest[256];  // a shadow wall's table by the smallest component

static INT LiftTableOffset(INT nFactor)
{
    INT i = (INT)(nFactor - LIFT_FACTOR_LEAST);
    return i < 0 ? (INT)0 : i >= LIFT_FACTORS ? (INT)(LIFT_FACTORS - 1) : i;
}

static void BuildShadeTables(LONG lDivisor)
{
    BYTE abColour[3];
    for (INT c = 0; c < 256; ++c) {
        static const BYTE abRule[3] = {PLANE_PLAIN, PLANE_CRACK, 1};
        for (INT t = 0; t < 3; ++t) {
            abColour[0] = abColour[1] = abColour[2] = (BYTE)c;
            ShadePixel(abColour, abRule[t], lDivisor);
            abShadeTables[t][c] = abColour[0];
        }
        for (INT f = 0; f < LIFT_FACTORS; ++f) {
            LONG lFactor = LIFT_FACTOR_LEAST + f;
            abShadeTables[SHADE_LIFT + f][c] = (BYTE)(lFactor * c / 100);
            abShadeTables[SHADE_SINK + f][c] = (BYTE)(255 - lFactor * (255 - c) / 100);
        }
        abTableOfPlane[c] = c == PLANE_PLAIN   ? (BYTE)SHADE_PLAIN
                            : c == PLANE_CRACK ? (BYTE)SHADE_CRACK
                                               : (BYTE)SHADE_KEEP;
        abHighlightMask[c] = 0;
        abShadowMask[c] = 0;
        abLiftTableOfLargest[c] = (BYTE)(SHADE_LIFT + LiftTableOffset(LiftFactor[c]));
        // The largest distance from white is that of the smallest component.
        abSinkTableOfSmallest[c] = (BYTE)(SHADE_SINK + LiftTableOffset(LiftFactor[255 - c]));
    }
    abTableOfPlane[PLANE_HIGHLIGHT] = abTableOfPlane[PLANE_SHADOW] = 0;
    abHighlightMask[PLANE_HIGHLIGHT] = 0xFF;
    abShadowMask[PLANE_SHADOW] = 0xFF;
    for (INT t = 0; t < SHADE_TABLES; ++t)
        for (INT v = 0; v < 32; ++v) abShade5Tables[t][v] = (BYTE)(abShadeTables[t][Expand5To8[v]] >> 3);
    PrepareShadeBlocks(lDivisor, LiftFactor);
}

// The table that shades a pixel of plane value bPlane whose components range
// from bSmallest to bLargest.
static inline INT ShadeTableOf(BYTE bPlane, BYTE bLargest, BYTE bSmallest)
{
    return (INT)(abTableOfPlane[bPlane] | (abHighlightMask[bPlane] & abLiftTableOfLargest[bLargest]) |
                 (abShadowMask[bPlane] & abSinkTableOfSmallest[bSmallest]));
}

static void SelectReliefLight(void)
{
    // A direction that is none of the eight gives no relief.
    INT i = (INT)(idLightDirection - ID_LIGHT_TOP_LEFT);
    iReliefLight = i >= 0 && i < 8 ? i : (INT)-1;
}

// Points alpbLightness at the lightness of rows y - 1, y and y + 1, computing
// only the rows not held yet.
static void PrepareLightnessRows(LONG y, const BYTE* const* alpRows, size_t cPixels, INT nBpp)
{
    INT aSlot[3] = {-1, -1, -1};
    for (INT r = 0; r < 3; ++r)
        for (INT s = 0; s < 3; ++s)
            if (alLightnessRowOf[s] == y - 1 + r) aSlot[r] = s;
    for (INT r = 0; r < 3; ++r) {
        if (aSlot[r] < 0) {
            INT s = 0;
            while (s == aSlot[0] || s == aSlot[1] || s == aSlot[2]) ++s;
            LightnessOfRow(abLightnessRows[s], alpRows[r], cPixels, nBpp);
            alLightnessRowOf[s] = y - 1 + r;
            aSlot[r] = s;
        }
        alpbLightness[r] = abLightnessRows[aSlot[r]];
    }
}

static inline INT Larger(INT a, INT b)
{
    return a > b ? a : b;
}

// H and K: the highlight and shadow responses for the light direction.
static inline void ReliefResponses(INT* lpnHigh, INT* lpnShadow)
{
    switch (iReliefLight) {
    case 0:  // top left
        *lpnHigh = Larger(KernelResponse(GRAD_DOWN), KernelResponse(GRAD_RIGHT));
        *lpnShadow = Larger(KernelResponse(GRAD_UP), KernelResponse(GRAD_LEFT));
        break;
    case 1:  // top
        *lpnHigh = KernelResponse(GRAD_DOWN);
        *lpnShadow = KernelResponse(GRAD_UP);
        break;
    case 2:  // top right
        *lpnHigh = Larger(KernelResponse(GRAD_DOWN), KernelResponse(GRAD_LEFT));
        *lpnShadow = Larger(KernelResponse(GRAD_UP), KernelResponse(GRAD_RIGHT));
        break;
    case 3:  // left
        *lpnHigh = KernelResponse(GRAD_RIGHT);
        *lpnShadow = KernelResponse(GRAD_LEFT);
        break;
    case 4:  // right
        *lpnHigh = KernelResponse(GRAD_LEFT);
        *lpnShadow = KernelResponse(GRAD_RIGHT);
        break;
    case 5:  // bottom left
        *lpnHigh = Larger(KernelResponse(GRAD_UP), KernelResponse(GRAD_RIGHT));
        *lpnShadow = Larger(KernelResponse(GRAD_DOWN), KernelResponse(GRAD_LEFT));
        break;
    case 6:  // bottom
        *lpnHigh = KernelResponse(GRAD_UP);
        *lpnShadow = KernelResponse(GRAD_DOWN);
        break;
    default:  // bottom right
        *lpnHigh = Larger(KernelResponse(GRAD_UP), KernelResponse(GRAD_LEFT));
        *lpnShadow = Larger(KernelResponse(GRAD_DOWN), KernelResponse(GRAD_RIGHT));
        break;
    }
}

static inline void AddRelief(BYTE* lpbColour)
{
    INT nHigh, nShadow;
    ReliefResponses(&nHigh, &nShadow);
    if (nHigh > RELIEF_HIGHLIGHT_MIN) {
        // No component passes 255: each is at most the largest.
        BYTE bLift = (BYTE)((LONG)(255 - LargestOf(lpbColour)) * nHigh / 255);
        for (INT k = 0; k < 3; ++k) lpbColour[k] = (BYTE)(lpbColour[k] + bLift);
    }
    if (nShadow > RELIEF_SHADOW_MIN) lpbColour[0] = lpbColour[1] = lpbColour[2] = 0;
}

// The relief of an inner row, from the lightness rows, before its colours:
// the four kernels are sums of three rows or columns, so down - up and
// right - left are one difference each; signs pick the highlight and shadow
// responses of the light direction (0: that axis takes no part). Per pixel
// the highlight response when it lifts (0 otherwise) and whether the shadow
// turns it black.
static const INT anReliefSigns[8][2] = {
    {1, 1}, {1, 0}, {1, -1}, {0, 1}, {0, -1}, {-1, 1}, {-1, 0}, {-1, -1},
};
static BYTE abReliefHigh[ROW_PIXELS_MAX];
static BYTE abReliefBlack[ROW_PIXELS_MAX];
static const BYTE abNoRelief[ROW_PIXELS_MAX] = {};

static inline INT ClampResponse(INT n)
{
    return n < 0 ? (INT)0 : n > 255 ? (INT)255 : n;
}

static void ComputeReliefRow(size_t cPixels)
{
    const BYTE* lpbAbove = alpbLightness[0];
    const BYTE* lpbHere = alpbLightness[1];
    const BYTE* lpbBelow = alpbLightness[2];
    INT nDown = anReliefSigns[iReliefLight][0];
    INT nRight = anReliefSigns[iReliefLight][1];
    for (size_t i = 1; i + 1 < cPixels; ++i) {
        INT nVertical =
            (INT)(lpbBelow[i - 1] + lpbBelow[i] + lpbBelow[i + 1] - lpbAbove[i - 1] - lpbAbove[i] - lpbAbove[i + 1]);
        INT nHorizontal = (INT)(lpbAbove[i + 1] + lpbHere[i + 1] + lpbBelow[i + 1] - lpbAbove[i - 1] - lpbHere[i - 1] -
                                lpbBelow[i - 1]);
        INT nHigh = Larger(ClampResponse((INT)(nDown * nVertical)), ClampResponse((INT)(nRight * nHorizontal)));
        INT nShadow = Larger(ClampResponse((INT)(-nDown * nVertical)), ClampResponse((INT)(-nRight * nHorizontal)));
        abReliefHigh[i] = (BYTE)(nHigh > RELIEF_HIGHLIGHT_MIN ? nHigh : 0);
        abReliefBlack[i] = (BYTE)(nShadow > RELIEF_SHADOW_MIN);
    }
}

// A pixel that the relief changes, by the rules one after another.
static void ShadeReliefPixel(BYTE* lpPixel, const BYTE* lpSource, INT nBpp, BYTE bHigh, BYTE bBlack)
{
    BYTE abColour[3];
    BYTE bPlane = lpPixel[0];
    ReadPixelChannels(lpSource, nBpp, abColour);
    if (bHigh != 0) {
        // No component passes 255: each is at most the largest.
        BYTE bLift = (BYTE)((LONG)(255 - LargestOf(abColour)) * bHigh / 255);
        for (INT k = 0; k < 3; ++k) abColour[k] = (BYTE)(abColour[k] + bLift);
    }
    if (bBlack) abColour[0] = abColour[1] = abColour[2] = 0;
    BYTE bMin = abColour[0] < abColour[1] ? abColour[0] : abColour[1];
    if (abColour[2] < bMin) bMin = abColour[2];
    const BYTE* lpbTable = abShadeTables[ShadeTableOf(bPlane, LargestOf(abColour), bMin)];
    StorePixelChannels(lpPixel, nBpp, lpbTable[abColour[0]], lpbTable[abColour[1]], lpbTable[abColour[2]]);
}

// A row of source pixels shaded over the plane row in the buffer; inlined
// once per format, so the format test leaves the pixel loop. With relief,
// the row's relief comes first and its few pixels take the rules one by
// one; 24-bit and grey pixels are shaded sixteen at a time where the
// processor can, every other pixel goes through its table.
static inline __attribute__((always_inline)) void ShadeRow(BYTE* lpBuffer, const BYTE* lpRow, size_t cPixels, INT nBpp,
                                                           INT fRelief)
{
    size_t cbPixel = (size_t)nBpp;
    if (cPixels == 0 || cPixels > ROW_PIXELS_MAX) return;
    if (fRelief) {
        if (cPixels > 2) {
            ComputeReliefRow(cPixels);
        } else {
            for (size_t i = 0; i < cPixels; ++i) abReliefHigh[i] = abReliefBlack[i] = 0;
        }
        // The border columns get no relief.
        abReliefHigh[0] = abReliefBlack[0] = 0;
        abReliefHigh[cPixels - 1] = abReliefBlack[cPixels - 1] = 0;
    }
    const BYTE* lpbHigh = fRelief ? abReliefHigh : abNoRelief;
    const BYTE* lpbBlack = fRelief ? abReliefBlack : abNoRelief;
    size_t cBlocks = 0;
    if (nBpp == FX_BPP_RGB)
        cBlocks = ShadeRgbBlocks(lpBuffer, lpRow, lpbHigh, lpbBlack, cPixels);
    else if (nBpp == FX_BPP_GREY)
        cBlocks = ShadeGreyBlocks(lpBuffer, lpRow, lpbHigh, lpbBlack, cPixels);
    // The blocks leave the pixels with relief as they were; those are few,
    // so the relief is looked through eight pixels at a time.
    if (fRelief)
        for (size_t i0 = 0; i0 < cBlocks; i0 += 8) {
            uint64_t qHigh, qBlack;
            memcpy(&qHigh, abReliefHigh + i0, sizeof qHigh);
            memcpy(&qBlack, abReliefBlack + i0, sizeof qBlack);
            if ((qHigh | qBlack) == 0) continue;
            for (size_t i = i0; i < i0 + 8; ++i)
                if ((abReliefHigh[i] | abReliefBlack[i]) != 0)
                    ShadeReliefPixel(lpBuffer + i * cbPixel, lpRow + i * cbPixel, nBpp, abReliefHigh[i],
                                     abReliefBlack[i]);
        }
    for (size_t i = cBlocks; i < cPixels; ++i) {
        BYTE* lpPixel = lpBuffer + i * cbPixel;
        const BYTE* lpSource = lpRow + i * cbPixel;
        if (fRelief && (abReliefHigh[i] | abReliefBlack[i]) != 0) {
            ShadeReliefPixel(lpPixel, lpSource, nBpp, abReliefHigh[i], abReliefBlack[i]);
            continue;
        }
        BYTE bPlane = lpPixel[0];
        if (nBpp == FX_BPP_RGB) {
            BYTE c0 = lpSource[0], c1 = lpSource[1], c2 = lpSource[2];
            BYTE bMax = c0 > c1 ? c0 : c1, bMin = c0 < c1 ? c0 : c1;
            bMax = c2 > bMax ? c2 : bMax;
            bMin = c2 < bMin ? c2 : bMin;
            const BYTE* lpbTable = abShadeTables[ShadeTableOf(bPlane, bMax, bMin)];
            lpPixel[0] = lpbTable[c0];
            lpPixel[1] = lpbTable[c1];
            lpPixel[2] = lpbTable[c2];
        } else if (nBpp == FX_BPP_GREY) {
            // Three equal components stay equal: the grey is the shaded one.
            BYTE c = lpSource[0];
            lpPixel[0] = abShadeTables[ShadeTableOf(bPlane, c, c)][c];
        } else {
            WORD w = ReadWordLE(lpSource);
            BYTE v0 = (BYTE)(w & 31), v1 = (BYTE)((w >> 5) & 31), v2 = (BYTE)((w >> 10) & 31);
            BYTE vMax = v0 > v1 ? v0 : v1, vMin = v0 < v1 ? v0 : v1;
            vMax = v2 > vMax ? v2 : vMax;
            vMin = v2 < vMin ? v2 : vMin;
            // Expand5To8 keeps the order of the channels.
            const BYTE* lpbTable = abShade5Tables[ShadeTableOf(bPlane, Expand5To8[vMax], Expand5To8[vMin])];
            WriteWordLE(lpPixel, (WORD)(lpbTable[v0] | lpbTable[v1] << 5 | lpbTable[v2] << 10));
        }
    }
}

// The row in each format, with or without relief.
static void ShadeRowOfFormat(BYTE* lpBuffer, const BYTE* lpRow, size_t cPixels, INT nBpp, INT fRelief)
{
    if (nBpp == FX_BPP_RGB) {
        if (fRelief)
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_RGB, 1);
        else
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_RGB, 0);
    } else if (nBpp == FX_BPP_GREY) {
        if (fRelief)
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_GREY, 1);
        else
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_GREY, 0);
    } else {
        if (fRelief)
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_RGB555, 1);
        else
            ShadeRow(lpBuffer, lpRow, cPixels, FX_BPP_RGB555, 0);
    }
}

static void ShadeInnerRow(BYTE* lpBuffer, INT y, LONG lDivisor)
{
    const StuccoPass* lpPass = &passStucco;
    INT nBpp = lpPass->nBytesPerPixel;
    size_t cPixels = (size_t)((LONG)lpPass->nRight - lpPass->nLeft + 1);
    BYTE abColour[3];
    // The first read fetches row y into the cache; once it is held, the
    // other reads of the row are hits, counted and read straight from it.
    const BYTE* lpSource = CacheReadWholeRow(lpPass->nLeft, y, cPixels, abColour);
    if (lpSource != nullptr) {
        ShadeRowOfFormat(lpBuffer, lpSource, cPixels, nBpp, iReliefLight >= 0);
        return;
    }
    // Row y is not held (the host gave no pixels for it): every read goes
    // through the cache, as the host expects.
    for (LONG x = lpPass->nLeft; x <= lpPass->nRight; ++x) {
        size_t i = (size_t)(x - lpPass->nLeft);
        BYTE* lpPixel = lpBuffer + i * (size_t)nBpp;
        if (x > lpPass->nLeft && x < lpPass->nRight && iReliefLight >= 0) {
            LoadNeighbourhood((INT)i);
            Cache_Get_RGB((INT)x, y, abColour);
            AddRelief(abColour);
        } else if (x > lpPass->nLeft) {
            Cache_Get_RGB((INT)x, y, abColour);
        }
        ShadePixel(abColour, lpPixel[0], lDivisor);
        StorePixelChannels(lpPixel, nBpp, abColour[0], abColour[1], abColour[2]);
    }
}

INT ShadeStuccoRows(FxContext* lpContext, LONG lDivisor)
{
    FxContext* lpHost = lpActiveContext;
    StuccoPass* lpPass = &passStucco;
    INT nBpp = lpPass->nBytesPerPixel;
    INT nWidth = (INT)((LONG)lpPass->nRight - lpPass->nLeft + 1);
    size_t cPixels = (size_t)nWidth;
    BYTE* lpBuffer = lpContext->lpRowBuffer;
    RowSpan span = {lpPass->nLeft, lpPass->nTop, nWidth, 1};
    for (INT s = 0; s < 3; ++s) alLightnessRowOf[s] = INT32_MIN;
    BuildShadeTables(lDivisor);

    for (LONG y = lpPass->nTop; y <= lpPass->nBottom; ++y) {
        if (!StuccoProgress()) return 0;
        ++lpPass->lPosition;
        SelectReliefLight();
        // The buffer now holds the plane row; each pixel's plane value is
        // read before the pixel is written over it.
        lpHost->lpfnSelectImage(lpContext->dwResultImage);
        span.y = (INT)y;
        if (!CopyImageRow(&span, lpBuffer, nWidth)) return 0;
        lpHost->lpfnSelectImage(lpContext->dwSourceImage);
        if (y == lpPass->nTop || y == lpPass->nBottom) {
            // A border row the host gives no pixels for is stored holding
            // the plane values.
            const BYTE* lpRow = lpHost->lpfnGetPixels(0, lpPass->nLeft, (INT)y, 0);
            if (lpRow != nullptr) ShadeRowOfFormat(lpBuffer, lpRow, cPixels, nBpp, 0);
        } else {
            const BYTE* alpRows[3];
            for (INT r = 0; r < 3; ++r) alpRows[r] = lpHost->lpfnGetPixels(0, lpPass->nLeft, (INT)(y - 1 + r), 0);
            // Without pixels for the row itself the row is stored as the
            // plane, as a border row; without its neighbours it gets no
            // relief, like a border row with pixels.
            if (alpRows[1] != nullptr) {
                if (alpRows[0] != nullptr && alpRows[2] != nullptr) {
                    if (iReliefLight >= 0) PrepareLightnessRows(y, alpRows, cPixels, nBpp);
                    ShadeInnerRow(lpBuffer, (INT)y, lDivisor);
                } else {
                    ShadeRowOfFormat(lpBuffer, alpRows[1], cPixels, nBpp, 0);
                }
            }
        }
        lpHost->lpfnSelectImage(lpContext->dwResultImage);
        if (lpHost->lpfnPutRow(lpPass->nLeft, (INT)y, nWidth, lpBuffer, nWidth) == 0) return 0;
    }
    return 1;
}
