// A drawable's pixels as the effects take them: 8-bit R'G'B'(A) or Y'(A)
// in the drawable's own colour space, converted by babl from whatever
// precision the image holds, and written back the same way, into the
// drawable's shadow buffer.
#pragma once

#include <libgimp/gimp.h>

#include "host/gimp/area.h"
#include "host/run/effect_run.h"

namespace fx::gimp {

// All of the drawable's pixels.
run::Pixels readDrawable(gint32 drawable);

// `area` of `pixels` (the whole drawable's) into the drawable's shadow
// buffer, which is not merged.
void writeShadow(gint32 drawable, const run::Pixels& pixels, const Area& area);

}  // namespace fx::gimp
