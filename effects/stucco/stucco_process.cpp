// Stucco's _FXPROCESS. Until the work plane, the cracks and the shading are
// in, a run processes nothing and says so.
#include "framework/plugin/exports.h"

INT _FXPROCESS(FxContext*)
{
    return 0;
}
