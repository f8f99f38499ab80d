// A loaded module described as text, for fx info.
#pragma once

#include <string>

#include "platform/win16/host_api.h"

namespace fx::cli {

std::string resourceTypeName(WORD type);
std::string memoryFlagsText(WORD flags);
std::string moduleText(const win16::ModuleInfo& info);

}  // namespace fx::cli
