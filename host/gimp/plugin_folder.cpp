#include "host/gimp/plugin_folder.h"

#include <system_error>

#include <fmt/format.h>

#include "host/core/plugin.h"
#include "host/run/effect_run.h"

namespace fx::gimp {
namespace {

// GIMP's plug-in folder holds this program in a folder of its own; fx's
// plug-ins lie at the same place relative to it installed and built.
std::filesystem::path ownPluginFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / FX_PLUGINS_FROM_GIMP).lexically_normal();
}

}  // namespace

std::filesystem::path effectPlugin(std::string_view effect)
{
    const auto folder = ownPluginFolder();
    try {
        return findPlugin(std::string(effect), folder);
    } catch (const PluginError&) {
        throw run::RunError(
            fmt::format("'{}': effect not installed (no {}.so in FX_PLUGIN_PATH or '{}')", effect, effect, folder.string()));
    }
}

}  // namespace fx::gimp
