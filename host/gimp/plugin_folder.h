// Where this GIMP plug-in finds fx's effect plug-ins.
#pragma once

#include <filesystem>
#include <string_view>

namespace fx::gimp {

// The effect's plug-in file: in FX_PLUGIN_PATH's folders, else in fx's
// plug-in folder, found from this program's own place (installed and in the
// build tree alike). Throws run::RunError saying where it looked.
std::filesystem::path effectPlugin(std::string_view effect);

}  // namespace fx::gimp
