// Fifth's _FXPROCESS: the amount as it stands at the start of the run, then
// the row driver recolours every row.
#include "effects/fifth/fifth_invert_row.h"
#include "effects/fifth/fifth_settings.h"
#include "framework/plugin/exports.h"

INT _FXPROCESS(FxContext* lpContext)
{
    nFifthRunAmount = nFifthAmount;
    return RunRowTransform(lpContext, FifthInvertRow);
}
