/*
 * Turns the effect named on the command line into a plug-in file and then into a loaded plug-in,
 * and turns what goes wrong on the way into CommandError or UsageError. locatePlugin() yields the
 * path; loadPlugin() and readPluginFile() open it, and both send a PluginError through
 * refusedPlugin(), so their refusals read alike.
 */
#include "host/cli/command.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "host/cli/file_kind.h"
#include "host/cli/messages.h"
#include "host/io/message_style.h"
#include "host/run/effect_lookup.h"
#include "host/run/text_case.h"

namespace fx::cli {

CommandError fileError(const io::Error& error)
{
    return CommandError(io::styledMessage(error.what()));
}

std::filesystem::path ownPluginFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Where the install puts the plug-ins, seen from where it puts fx; the
    // build tree keeps bin/ and lib/fx side by side.
    const auto installed = (exe.parent_path() / FX_PLUGINS_FROM_BIN).lexically_normal();
    // With the error code passed in, a missing folder is a plain false and not an exception, and
    // the build tree's layout is taken instead: /b/bin/fx gives /b/lib/fx. That second path is
    // returned without a check that it exists.
    if (std::filesystem::is_directory(installed, ec)) return installed;
    return exe.parent_path().parent_path() / "lib" / "fx";
}

bool namesAFile(const std::string& effect)
{
    // "wind" is a name, "./wind" and "wind.x" are paths. A lone ".wind" has no extension to
    // std::filesystem and counts as a name.
    return effect.find('/') != std::string::npos || std::filesystem::path(effect).has_extension();
}

std::string effectName(const std::string& effect)
{
    return lowerCase(effect);
}

std::filesystem::path locatePlugin(const std::string& effect)
{
    if (namesAFile(effect)) {
        const std::filesystem::path path(effect);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) throw CommandError(fmt::format("'{}': no such file", shown(path)));
        return path;
    }
    try {
        return run::locateEffect(effect, ownPluginFolder());
    } catch (const run::EffectNotFound& e) {
        if (e.known) throw CommandError(e.what());
        throw UsageError(e.what());
    }
}

CommandError refusedPlugin(const std::filesystem::path& file, const PluginError& e)
{
    const std::string path = shown(file);
    switch (e.kind()) {
    case PluginError::Kind::Missing: return CommandError(fmt::format("'{}': no such file", path));
    case PluginError::Kind::Denied:
        return CommandError(fmt::format("'{}': cannot open the plug-in file ({})", path, e.reason()));
    case PluginError::Kind::NotAPlugin: break;
    }
    // The file's contents are looked at for this kind of refusal only. When they tell nothing, the
    // error's own reason is given, escaped.
    const std::string kind = fileKind(file);
    return CommandError(fmt::format("'{}': not a plug-in file ({}; fx expects an effect's name or a plug-in file)",
                                    path, kind.empty() ? escaped(e.reason()) : kind));
}

std::unique_ptr<Plugin> loadPlugin(const std::filesystem::path& file)
{
    try {
        return std::make_unique<Plugin>(file);
    } catch (const PluginError& e) {
        throw refusedPlugin(file, e);
    }
}

PluginFile readPluginFile(const std::filesystem::path& file)
{
    try {
        return PluginFile(file);
    } catch (const PluginError& e) {
        throw refusedPlugin(file, e);
    }
}

}  // namespace fx::cli
