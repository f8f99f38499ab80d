/*
 * Finds a plug-in, loads it and binds its three entry points by ordinal. findPlugin turns an
 * effect name or path into a file; Plugin loads that file and holds the module until it is
 * destroyed, while PluginFile checks for the same exports in the module's parsed image, without
 * LoadLibrary. Both report failures through loadError and missingExport, so a refusal reads the
 * same either way.
 */
#include "host/core/plugin.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace fx {

namespace {

// The exports the host binds.
constexpr WORD kBoundOrdinals[] = {kOrdinalStart, kOrdinalProcess, kOrdinalEnd};

// The refusal for LoadLibrary's (or inspectModule's) `code` for `file`.
PluginError loadError(const std::filesystem::path& file, unsigned code)
{
    // LoadLibrary's codes, as on Windows: 2 file not found, 5 access denied.
    const auto kind = code == 2   ? PluginError::Kind::Missing
                      : code == 5 ? PluginError::Kind::Denied
                                  : PluginError::Kind::NotAPlugin;
    const std::string what = win16::lastLoadError();
    const std::string prefix = file.string() + ": ";
    // The reason is kept without the file name: for "a.so", "a.so: bad header" gives "bad header",
    // and text without that prefix stays whole.
    return PluginError(what, kind, what.starts_with(prefix) ? what.substr(prefix.size()) : what);
}

PluginError missingExport(const std::filesystem::path& file, WORD ordinal)
{
    const std::string reason = "no export " + std::to_string(ordinal);
    return PluginError(file.string() + ": not a plug-in (" + reason + ")", PluginError::Kind::NotAPlugin, reason);
}

}  // namespace

Plugin::Plugin(const std::filesystem::path& file)
{
    instance_ = LoadLibrary(file.c_str());
    // LoadLibrary returns an error code below 32 in place of a handle, so the value itself goes to
    // loadError.
    if (instance_ < 32) throw loadError(file, instance_);
    auto bind = [&](WORD ordinal) {
        auto entry = reinterpret_cast<Entry>(GetProcAddress(instance_, MAKEINTRESOURCE(ordinal)));
        if (entry == nullptr) {
            // The destructor does not run when a constructor throws, so the module has to be
            // released here.
            FreeLibrary(instance_);
            throw missingExport(file, ordinal);
        }
        return entry;
    };
    start_ = bind(kOrdinalStart);
    process_ = bind(kOrdinalProcess);
    end_ = bind(kOrdinalEnd);
}

PluginFile::PluginFile(const std::filesystem::path& file)
{
    if (const unsigned code = win16::inspectModule(file.c_str(), image_); code != 0) throw loadError(file, code);
    for (const WORD ordinal : kBoundOrdinals) {
        const auto& exports = image_.info.exports;
        if (std::none_of(exports.begin(), exports.end(), [ordinal](const auto& e) { return e.ordinal == ordinal; }))
            throw missingExport(file, ordinal);
    }
}

Plugin::~Plugin()
{
    FreeLibrary(instance_);
}

std::filesystem::path findPlugin(const std::string& effectOrPath, const std::filesystem::path& ownFolder)
{
    std::filesystem::path given(effectOrPath);
    // A slash or an extension marks a path, returned without checking that it exists: "blur.so" is
    // taken as given, while "blur" is searched for.
    if (effectOrPath.find('/') != std::string::npos || given.has_extension()) return given;

    const std::string file = effectOrPath + ".so";
    if (const char* list = std::getenv("FX_PLUGIN_PATH")) {
        std::istringstream folders(list);
        // The first folder holding the file wins. With "/a::/b", "blur" is tried as /a/blur.so,
        // then /b/blur.so, and last in ownFolder.
        for (std::string folder; std::getline(folders, folder, ':');) {
            if (folder.empty()) continue;
            auto candidate = std::filesystem::path(folder) / file;
            std::error_code ec;
            // With an error code passed, a folder that cannot be read counts as no match instead
            // of throwing and ending the search.
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    auto own = ownFolder / file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(own, ec)) return own;
    throw PluginError("unknown effect '" + effectOrPath + "' (no " + file + " in FX_PLUGIN_PATH or " +
                      ownFolder.string() + ")");
}

}  // namespace fx
