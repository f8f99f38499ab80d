#include "host/cli/command.h"

#include <system_error>

#include "host/cli/messages.h"

namespace fx::cli {

std::filesystem::path ownPluginFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().parent_path() / "lib" / "fx";
}

std::filesystem::path locatePlugin(const std::string& effect)
{
    try {
        auto path = findPlugin(effect, ownPluginFolder());
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) throw CommandError(shown(path) + ": no such file");
        return path;
    } catch (const PluginError& e) {
        throw CommandError(e.what());
    }
}

std::unique_ptr<Plugin> loadPlugin(const std::filesystem::path& file)
{
    try {
        return std::make_unique<Plugin>(file);
    } catch (const PluginError& e) {
        throw CommandError(e.what());
    }
}

}  // namespace fx::cli
