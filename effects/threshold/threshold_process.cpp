// Threshold's _FXPROCESS: the maps are built and composed once per run, from
// the settings as they stand at its start, then the row driver maps every row.
#include "effects/threshold/channel_map.h"
#include "effects/threshold/threshold_map_row.h"
#include "effects/threshold/threshold_settings.h"
#include "framework/plugin/exports.h"

INT _FXPROCESS(FxContext* lpContext)
{
    ResetAllChannelMaps();
    ChannelMap* lpMap = SelectChannelMap(MAP_ID_RED, 0);
    lpMap->nThreshold = nThresholdRedCyan;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_GREEN, 0);
    lpMap->nThreshold = nThresholdGreenMagenta;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_BLUE, 0);
    lpMap->nThreshold = nThresholdBlueYellow;
    BuildChannelMap(lpMap);
    ComposeThresholdMaps();
    return RunRowTransform(lpContext, ThresholdMapRow);
}
