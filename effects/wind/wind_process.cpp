// Wind's _FXPROCESS: the method checked in the panel, chosen once per run,
// does the whole run.
#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_settings.h"
#include "framework/plugin/exports.h"

INT _FXPROCESS(FxContext* lpContext)
{
    switch (nWindMethod) {
    case IDC_METHOD_WIND: return WindMethodWind(lpContext);
    case IDC_METHOD_BLAST: return WindMethodBlast(lpContext);
    case IDC_METHOD_STAGGER: return WindMethodStagger(lpContext);
    default: return 0;  // the panel was never initialised: no host service is called
    }
}
