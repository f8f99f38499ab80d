// The filter's dialog: the effect's own panel beside GIMP's preview of the
// drawable, which shows the true result of the current settings (the
// effect run over the full-resolution drawable and region, as OK runs it,
// blended through the selection), run in a process of its own after each
// change (which cancels a run still going) and shown once finished; for an
// effect that draws random numbers its seed, to set or draw anew.
#pragma once

#include <libgimp/gimp.h>

#include <optional>
#include <string_view>

#include "host/gimp/filter_values.h"

namespace fx::gimp {

// The values OK was pressed with; nothing when the dialog was cancelled.
// `start` refused by the panel opens it at its defaults. Throws as
// LivePanel's constructor does otherwise.
std::optional<FilterValues> runDialog(gint32 drawable, std::string_view effect, const FilterValues& start);

}  // namespace fx::gimp
