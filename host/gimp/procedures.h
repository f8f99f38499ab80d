// The filter's procedures in GIMP's procedural database: one per effect fx
// knows, "plug-in-fx-NAME", taking run mode, image and drawable, then every
// option row of the effect (a slider's as INT32, a choice's word as STRING)
// and, for an effect that draws random numbers, the seed.
#pragma once

#include <libgimp/gimp.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/gimp/filter_values.h"

namespace fx::gimp {

std::string procedureName(std::string_view effect);
// The effect a procedure runs; nothing for a name not of this plug-in.
std::optional<std::string_view> effectOfProcedure(std::string_view procedure);

// Registers every effect's procedure under Filters > fx.
void installProcedures();

// How many arguments the effect's procedure takes.
int argumentCount(std::string_view effect);

// The values the arguments after the drawable give. Throws
// run::SettingRefused for arguments of the wrong number or type.
FilterValues valuesOfArguments(std::string_view effect, std::span<const GimpParam> params);

}  // namespace fx::gimp
