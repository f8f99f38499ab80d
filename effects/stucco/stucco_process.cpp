// Stucco's _FXPROCESS: the plane is filled, cracks are stamped into it
// horizontally and then vertically, the plane is completed in the result
// image, and the shading pass writes every pixel over it.
#include "effects/stucco/stucco_cracks.h"
#include "effects/stucco/stucco_plane.h"
#include "effects/stucco/stucco_settings.h"
#include "effects/stucco/stucco_shading.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "framework/util/fixed_point.h"

INT _FXPROCESS(FxContext* lpContext)
{
    FxContext* lpHost = lpActiveContext;
    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    // A region without pixels is done at once, nothing read or stored; one
    // beyond 16-bit sizes is refused.
    INT nPass = BeginStuccoPass(lpContext);
    if (nPass != STUCCO_PASS_READY) {
        lpHost->lpfnSelectImage(dwSaved);
        return nPass == STUCCO_PASS_EMPTY;
    }
    BuildLiftFactor();
    INT fDone = PlaneInit(lpContext);
    if (fDone) {
        PlaneClearQueue();
        fDone = DrawHorizontalCracks() && DrawVerticalCracks();
    }
    if (fDone) {
        // The flush and the write-back leave the whole plane in the result
        // image; a plane row the host gave no pixels for fails the pass.
        fDone = PlaneFlush();
        PlaneWriteBack();
    }
    if (fDone) {
        LONG lDivisor = CrackDivisor[Clamp(nStuccoBrightness, 0, 10)];
        lpHost->lpfnSelectImage(lpContext->dwSourceImage);
        SourceCacheInit(passStucco.nBytesPerPixel, passStucco.nLeft, passStucco.nTop, passStucco.nRight,
                        passStucco.nBottom, lpContext->rgbBackground);
        fDone = ShadeStuccoRows(lpContext, lDivisor);
    }
    lpHost->lpfnSelectImage(dwSaved);
    return fDone;
}
