// The filter applied to a drawable: over the selection's bounds as the
// region, the result merged from the shadow buffer through the selection's
// mask as one undo step. GIMP cancels a plug-in's progress by ending the
// plug-in: the shadow is merged only once the run is complete, so a
// cancelled run leaves the drawable as it was.
#pragma once

#include <libgimp/gimp.h>

#include <optional>
#include <string_view>

#include "host/gimp/drawable_pixels.h"
#include "host/gimp/filter_values.h"

namespace fx::gimp {

// The selection's bounds within the drawable; nothing when they do not meet.
std::optional<Area> selectedArea(gint32 drawable);

// Throws as runFilter does; the drawable is changed only when it returns.
void applyFilter(gint32 drawable, std::string_view effect, const FilterValues& values);

}  // namespace fx::gimp
