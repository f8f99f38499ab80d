#include "host/python/module_paths.h"

#include <dlfcn.h>

#include <system_error>

namespace fx::python {
namespace {

// The folder of the extension's own file.
std::filesystem::path packageFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&packageFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    const auto file = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

// `built` of the build tree (python/fx beside bin/ and lib/) when the
// package is there, else `installed` relative to the package.
std::filesystem::path besidePackage(const char* installed, const std::filesystem::path& built)
{
    const auto package = packageFolder();
    std::error_code ec;
    auto inTree = package.parent_path().parent_path() / built;
    if (std::filesystem::exists(inTree, ec)) return inTree;
    return (package / installed).lexically_normal();
}

}  // namespace

std::filesystem::path ownPluginFolder()
{
    return besidePackage(FX_PLUGINS_FROM_PACKAGE, "lib/fx");
}

std::filesystem::path fxProgram()
{
    return besidePackage(FX_BIN_FROM_PACKAGE "/fx", "bin/fx");
}

}  // namespace fx::python
