#include "host/io/vips_modules.h"

#include <dlfcn.h>
#include <gmodule.h>
#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace fx::io {
namespace {

// libvips takes its prefix from this variable when it is set.
constexpr const char* kHomeVariable = "VIPSHOME";

std::optional<std::string> savedHome;
std::filesystem::path moduleFolder;

// Where libvips looks for its modules: under VIPSHOME's lib folder when
// that is set and holds them (libvips sets VIPSHOME to its prefix as it
// starts, so a process started by one that uses it inherits that), else
// beside the library.
std::filesystem::path modulesOf(const char* home)
{
    const std::string folder = fmt::format("vips-modules-{}.{}", vips_version(0), vips_version(1));
    std::error_code ec;
    if (home != nullptr) {
        const auto underHome = std::filesystem::path(home) / "lib" / folder;
        if (std::filesystem::is_directory(underHome, ec)) return underHome;
    }
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&vips_version), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / folder;
}

}  // namespace

ModulesHeldBack::ModulesHeldBack()
{
    const char* home = std::getenv(kHomeVariable);
    if (home != nullptr) savedHome = home;
    moduleFolder = modulesOf(home);
    // A prefix under which no folder can exist: libvips finds no modules.
    ::setenv(kHomeVariable, "/dev/null", 1);
}

ModulesHeldBack::~ModulesHeldBack()
{
    if (savedHome)
        ::setenv(kHomeVariable, savedHome->c_str(), 1);
    else
        ::unsetenv(kHomeVariable);
}

void loadVipsModules()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (moduleFolder.empty()) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(moduleFolder, ec)) {
            if (entry.path().extension() != ".so") continue;
            // As libvips does: a module that fails to load is left out, and
            // one that loaded stays (its types are registered for good).
            if (GModule* module = g_module_open(entry.path().c_str(), G_MODULE_BIND_LAZY))
                g_module_make_resident(module);
        }
    });
}

bool mayNeedVipsModules(std::span<const unsigned char> head)
{
    if (const auto format = formatBySignature(head))
        return *format != "PNG" && *format != "JPEG" && *format != "GIF" && *format != "WebP";
    const bool pnm =
        head.size() >= 2 && head[0] == 'P' && ((head[1] >= '1' && head[1] <= '6') || head[1] == 'F' || head[1] == 'f');
    return !pnm;
}

bool needsVipsModules(Saver saver)
{
    return saver == Saver::Bmp || saver == Saver::Heif || saver == Saver::Avif;
}

}  // namespace fx::io
