#include "host/gimp/plugin_folder.h"

#include <system_error>

#include "host/run/effect_lookup.h"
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
    try {
        return run::locateEffect(std::string(effect), ownPluginFolder());
    } catch (const run::EffectNotFound& e) {
        throw run::RunError(e.what());
    }
}

}  // namespace fx::gimp
