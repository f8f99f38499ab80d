// Threshold's _FXPROCESS: the maps are built and composed once per run, from
// the settings as they stand at its start, then the row driver maps every row.
#include "effects/threshold/threshold_map_row.h"
#include "effects/threshold/threshold_settings.h"
#include "framework/plugin/exports.h"

INT _FXPROCESS(FxContext* lpContext)
{
    BuildThresholdMaps(nThresholdRedCyan, nThresholdGreenMagenta, nThresholdBlueYellow);
    return RunRowTransform(lpContext, ThresholdMapRow);
}
