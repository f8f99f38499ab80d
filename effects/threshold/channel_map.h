// Channel maps: small tone curves (control points and adjustments) with the
// 256-entry table a build computes from them. Four live for the whole life
// of the loaded plug-in.
#pragma once

#include "platform/win16/win16.h"

enum : INT {
    MAP_MAX_POINTS = 12,
    MAP_RESET_POINTS = 11,
    MAP_ID_MASTER = 11401,
    MAP_ID_RED = 11402,
    MAP_ID_GREEN = 11403,
    MAP_ID_BLUE = 11404,
    MAP_ID_CYAN = 11405,
    MAP_ID_MAGENTA = 11406,
    MAP_ID_YELLOW = 11407,
};

typedef struct tagMapPoint {
    INT x;
    INT y;
} MapPoint;

typedef struct tagChannelMap {
    INT fComplement;  // points held on complemented values (255 - v); the table never is
    INT nLevels;      // posterize levels; 256 or more: none
    INT fNegative;
    INT nThreshold;  // percent; 0: no step
    INT nPoints;
    INT nContrast;  // percent, -100..100
    INT nOffset;    // percent of full scale, subtracted; changes sign with the orientation
    INT fStretch;   // 1: stretch the points' x range to 0..255 (11 points only)
    INT fModified;
    MapPoint aPoints[MAP_MAX_POINTS];
    BYTE abTable[256];
} ChannelMap;

// The record's layout is fixed: maps are copied as whole blocks.
static_assert(sizeof(ChannelMap) == 322);

extern ChannelMap mapMaster;
extern ChannelMap mapRedCyan;
extern ChannelMap mapGreenMagenta;
extern ChannelMap mapBlueYellow;
extern INT nCurrentMapId;

// The identity curve with nPoints evenly spaced points, table built.
// nComplement >= 0 is stored in fComplement; negative leaves it.
void ResetChannelMap(ChannelMap* lpMap, INT nPoints, INT nComplement);
void BuildChannelMap(ChannelMap* lpMap);
// Switches the points (and the offset's sign) between the orientations.
void ComplementChannelMap(ChannelMap* lpMap);
void ResetAllChannelMaps(void);
// The map an id names, turned to the orientation the id asks for; with
// fTransfer the current map's curve moves to it first.
ChannelMap* SelectChannelMap(INT nMapId, INT fTransfer);
