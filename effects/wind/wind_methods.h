// The three Wind methods, each a whole _FXPROCESS run over the region of the
// record: 1 when every row was stored, 0 when the user cancelled or the host
// refused a row.
#pragma once

#include "framework/plugin/fx_context.h"

INT WindMethodWind(FxContext* lpContext);     // a fading streak behind every bright feature
INT WindMethodBlast(FxContext* lpContext);    // a solid streak
INT WindMethodStagger(FxContext* lpContext);  // every row shifted by 10 to 29 pixels
