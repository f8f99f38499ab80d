// A plug-in file read as data, before any of it runs (module_file.cpp).
#pragma once

#include <span>
#include <string>

#include "platform/win16/host_api.h"

namespace win16::detail {

// What kind of refusal a file earns: LoadLibrary's error code follows it.
enum class ModuleFault {
    None,
    NotAModule,    // not a shared library, or no readable descriptor of ours
    WrongModule,   // a descriptor, but another module, missing exports or bad resources
    LaterWindows,  // built for a later Windows version
};

// readModuleImage, with the kind of refusal; `why` says it in words.
ModuleFault readModuleFile(std::span<const std::byte> file, ModuleImage& image, std::string& why);

}  // namespace win16::detail
