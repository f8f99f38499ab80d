// Channel maps. Integer arithmetic only: 16-bit fields, 32-bit signed
// intermediates, 16.16 ratios.
#include "effects/threshold/channel_map.h"

#include <cstdint>

#include "framework/util/fixed_point.h"

ChannelMap mapMaster;
ChannelMap mapRedCyan;
ChannelMap mapGreenMagenta;
ChannelMap mapBlueYellow;
INT nCurrentMapId;

static ChannelMap mapSaveArea;

// The points in use, kept within the record whatever nPoints holds.
static INT PointsInUse(const ChannelMap* lpMap)
{
    return Clamp(lpMap->nPoints, 0, MAP_MAX_POINTS);
}

void ComplementChannelMap(ChannelMap* lpMap)
{
    INT nPoints = PointsInUse(lpMap);
    for (INT i = 0; i < nPoints; ++i) {
        lpMap->aPoints[i].x = (INT)(255 - lpMap->aPoints[i].x);
        lpMap->aPoints[i].y = (INT)(255 - lpMap->aPoints[i].y);
    }
    for (INT i = 0; i < nPoints / 2; ++i) {
        MapPoint pt = lpMap->aPoints[i];
        lpMap->aPoints[i] = lpMap->aPoints[nPoints - 1 - i];
        lpMap->aPoints[nPoints - 1 - i] = pt;
    }
    lpMap->nOffset = (INT)-lpMap->nOffset;
}

void ResetChannelMap(ChannelMap* lpMap, INT nPoints, INT nComplement)
{
    nPoints = Clamp(nPoints, 0, MAP_MAX_POINTS);
    LONG lRatio = FixedRatio(255, nPoints - 1);
    for (INT i = 0; i < MAP_MAX_POINTS; ++i) {
        INT v = i < nPoints ? (INT)FixedMultiply(i, lRatio) : 0;
        lpMap->aPoints[i].x = v;
        lpMap->aPoints[i].y = v;
    }
    lpMap->nPoints = nPoints;
    if (nComplement >= 0) lpMap->fComplement = nComplement;
    lpMap->fStretch = 0;
    lpMap->nContrast = 0;
    lpMap->nOffset = 0;
    lpMap->nThreshold = 0;
    lpMap->fNegative = 0;
    lpMap->nLevels = 256;
    BuildChannelMap(lpMap);
    lpMap->fModified = 0;
}

// Points far outside 0..255 can give values beyond 16 bits: they saturate
// before the clamp instead of wrapping into range.
static INT SaturateToInt(int64_t v)
{
    return v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : (INT)v;
}

// One straight segment from (x0, y0) to (x1, y1) into the table, offset by
// lOffset. Only entries 0..255 are written, whatever the points hold.
static void WriteSegment(ChannelMap* lpMap, LONG x0, LONG y0, LONG x1, LONG y1, LONG lOffset)
{
    LONG lSlope = ((y1 - y0) * 256) / (x1 - x0);
    LONG jFirst = x0 < 0 ? 0 : x0;
    LONG jLast = x1 > 255 ? 255 : x1;
    for (LONG j = jFirst; j <= jLast; ++j) {
        int64_t v = ((int64_t)(j - x0) * lSlope + 128) / 256 + y0 - lOffset;
        INT nValue = Clamp(SaturateToInt(v), 0, 255);
        lpMap->abTable[j] = (BYTE)(lpMap->fNegative ? 255 - nValue : nValue);
    }
}

static void PosterizeTable(ChannelMap* lpMap)
{
    LONG lStep, lSampleStep;
    BYTE bCurrent;
    if (lpMap->nLevels > 1) {
        lStep = FixedRatio(256, lpMap->nLevels);
        lSampleStep = FixedRatio(256, lpMap->nLevels - 1);
        bCurrent = lpMap->abTable[0];
    } else {
        lStep = FixedRatio(256, 1);
        lSampleStep = 0;
        bCurrent = lpMap->abTable[128];
    }
    LONG lAcc = lStep;
    LONG lNext = FixedMultiply(1, lStep);
    LONG lSampleAcc = 0;
    for (LONG j = 0; j < 256; ++j) {
        if (j >= lNext) {
            lSampleAcc += lSampleStep;
            bCurrent = lpMap->abTable[Clamp(SaturateToInt(FixedMultiply(1, lSampleAcc)), 0, 255)];
            lAcc += lStep;
            lNext = FixedMultiply(1, lAcc);
        }
        lpMap->abTable[j] = bCurrent;
    }
}

void BuildChannelMap(ChannelMap* lpMap)
{
    lpMap->fModified = 1;
    if (lpMap->fComplement) ComplementChannelMap(lpMap);

    LONG lOffset = 0;
    if (lpMap->nOffset != 0) {
        LONG lPercent = lpMap->nOffset < 0 ? -(LONG)lpMap->nOffset : lpMap->nOffset;
        lOffset = (255 * lPercent + 50) / 100;
        if (lpMap->nOffset < 0) lOffset = -lOffset;
    }

    // A factor is set only when not negative: contrast beyond +-100 leaves it unset.
    LONG lOut = -1, lIn = -1;
    if (lpMap->nContrast < 0) lOut = FixedRatio((LONG)lpMap->nContrast + 100, 100);
    if (lpMap->nContrast > 0) lIn = FixedRatio(100 - (LONG)lpMap->nContrast, 100);

    INT nPoints = PointsInUse(lpMap);
    BOOL fStretch = 0;
    LONG xMin = 0, lSpan = 0;
    if (lpMap->fStretch == 1 && lpMap->nPoints == MAP_RESET_POINTS) {
        LONG xMax = lpMap->aPoints[0].x;
        xMin = lpMap->aPoints[0].x;
        for (INT i = 1; i < MAP_RESET_POINTS; ++i) {
            if (lpMap->aPoints[i].x > xMax) xMax = lpMap->aPoints[i].x;
            if (lpMap->aPoints[i].x < xMin) xMin = lpMap->aPoints[i].x;
        }
        // A span of 0 (all x equal) has no range to stretch: the x values
        // are left as they are rather than divided by zero.
        if ((xMin > 0 || xMax < 255) && xMax != xMin) {
            fStretch = 1;
            lSpan = xMax - xMin;
        }
    }

    // With no points at all the closing point takes point 0's y.
    LONG yLast = lpMap->aPoints[nPoints > 0 ? nPoints - 1 : 0].y;
    LONG xPrev = 0;
    LONG yPrev = lpMap->aPoints[0].y;
    if (lOut >= 0) yPrev = FixedMultiply(yPrev - 128, lOut) + 128;
    for (INT i = 0; i <= nPoints; ++i) {
        LONG x, y;
        if (i < nPoints) {
            x = lpMap->aPoints[i].x;
            y = lpMap->aPoints[i].y;
            if (fStretch) x = ((x - xMin) * 255 + lSpan / 2) / lSpan;
            if (lIn >= 0) x = FixedMultiply(x - 128, lIn) + 128;
        } else {
            x = 255;
            y = yLast;
        }
        if (lOut >= 0) y = FixedMultiply(y - 128, lOut) + 128;
        if (x > xPrev) WriteSegment(lpMap, xPrev, yPrev, x, y, lOffset);
        xPrev = x;
        yPrev = y;
    }

    if (lpMap->nLevels < 256) PosterizeTable(lpMap);

    if (lpMap->nThreshold != 0) {
        LONG t = (255 * (LONG)lpMap->nThreshold + 50) / 100;
        for (INT j = 0; j < 256; ++j) lpMap->abTable[j] = lpMap->abTable[j] >= t ? 255 : 0;
    }

    if (lpMap->fComplement) ComplementChannelMap(lpMap);
}

void ResetAllChannelMaps(void)
{
    ResetChannelMap(&mapMaster, MAP_RESET_POINTS, 0);
    ResetChannelMap(&mapRedCyan, MAP_RESET_POINTS, 0);
    ResetChannelMap(&mapGreenMagenta, MAP_RESET_POINTS, 0);
    ResetChannelMap(&mapBlueYellow, MAP_RESET_POINTS, 0);
}

// Any id outside the channel maps' names the master map.
static ChannelMap* MapOfId(INT nMapId)
{
    switch (nMapId) {
    case MAP_ID_RED:
    case MAP_ID_CYAN: return &mapRedCyan;
    case MAP_ID_GREEN:
    case MAP_ID_MAGENTA: return &mapGreenMagenta;
    case MAP_ID_BLUE:
    case MAP_ID_YELLOW: return &mapBlueYellow;
    default: return &mapMaster;
    }
}

ChannelMap* SelectChannelMap(INT nMapId, INT fTransfer)
{
    if (fTransfer) {
        ChannelMap* lpCurrent = MapOfId(nCurrentMapId);
        mapSaveArea = *lpCurrent;
        ResetChannelMap(lpCurrent, MAP_RESET_POINTS, 0);
        nCurrentMapId = nMapId;
    }
    ChannelMap* lpMap = MapOfId(nMapId);
    if (fTransfer) *lpMap = mapSaveArea;
    if (lpMap == &mapMaster) {
        // 11401, and any id outside 11401..11407: normal, points untouched.
        lpMap->fComplement = 0;
    } else if (nMapId >= MAP_ID_CYAN) {
        if (lpMap->fComplement == 0) {
            lpMap->fComplement = 1;
            ComplementChannelMap(lpMap);
        }
    } else if (lpMap->fComplement != 0) {
        lpMap->fComplement = 0;
        ComplementChannelMap(lpMap);
    }
    return lpMap;
}
