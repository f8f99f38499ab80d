// A plug-in library loaded through libwin16, with its exports bound by
// ordinal as the host binds them, unloaded when the object goes; or a
// plug-in file read as data alone.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "framework/plugin/fx_context.h"
#include "platform/win16/host_api.h"

namespace fx {

class PluginError : public std::runtime_error {
public:
    // Why a file did not load: it is not there, it may not be read, or it
    // is no plug-in (any other reason).
    enum class Kind { Missing, Denied, NotAPlugin };

    explicit PluginError(const std::string& what, Kind kind = Kind::NotAPlugin, std::string reason = {})
        : std::runtime_error(what), kind_(kind), reason_(reason.empty() ? what : std::move(reason))
    {
    }
    Kind kind() const { return kind_; }
    // The reason without the file's name.
    const std::string& reason() const { return reason_; }

private:
    Kind kind_;
    std::string reason_;
};

enum : WORD { kOrdinalWep = 1, kOrdinalStart = 401, kOrdinalProcess = 402, kOrdinalEnd = 403, kOrdinalDlgProc = 404 };

class Plugin {
public:
    explicit Plugin(const std::filesystem::path& file);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    HINSTANCE instance() const { return instance_; }
    const win16::ModuleInfo& info() const { return *win16::moduleInfo(instance_); }

    INT start(FxContext* record) const { return start_(record); }
    INT process(FxContext* record) const { return process_(record); }
    INT end(FxContext* record) const { return end_(record); }

private:
    using Entry = INT (*)(FxContext*);
    HINSTANCE instance_;
    Entry start_;
    Entry process_;
    Entry end_;
};

// A plug-in file read as data, as Plugin checks it before loading it: none
// of its code runs (fx info, fx resources). Refused as Plugin refuses it,
// save for what only running it tells: that its library entry refuses to
// start.
class PluginFile {
public:
    explicit PluginFile(const std::filesystem::path& file);

    // fileName is the file's absolute path, as a loaded plug-in's is.
    const win16::ModuleInfo& info() const { return image_.info; }

private:
    win16::ModuleImage image_;
};

// Finds a plug-in by effect name or path: a path (anything with a slash or
// an extension) is taken as it is; a name is looked up in the folders of
// FX_PLUGIN_PATH, then in `ownFolder` (the plug-in folder of the fx binary).
std::filesystem::path findPlugin(const std::string& effectOrPath, const std::filesystem::path& ownFolder);

}  // namespace fx
