// Writes the C++ source of a plug-in's module descriptor.
#pragma once

#include <string>
#include <vector>

#include "tools/fxrc/def_parser.h"
#include "tools/fxrc/resources.h"

namespace fxrc {

// The library entry every plug-in provides.
inline constexpr const char* kLibraryEntry = "FxLibInit";

std::string writeDescriptor(const ModuleDefinition& def, const std::vector<Resource>& resources,
                            const std::string& generatedFrom);

}  // namespace fxrc
