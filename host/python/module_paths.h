// Where the module finds what fx finds beside itself: the plug-ins and the
// fx program, by paths relative to the module's own file.
#pragma once

#include <filesystem>

namespace fx::python {

// The plug-in folder: the build tree's lib/fx, else the installed one seen
// from the package.
std::filesystem::path ownPluginFolder();

// The fx program: the build tree's bin/fx, else the installed one.
std::filesystem::path fxProgram();

}  // namespace fx::python
