// One activation of a plug-in over an image, owned whole: the loaded
// plug-in, the image host and its service binding, the host window, the
// record and the activation. Built in that order, so the activation ends
// (_FXEND) before anything it uses goes and the plug-in is unloaded last.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "host/core/activation.h"
#include "host/core/host_window.h"
#include "host/core/image_host.h"
#include "host/core/plugin.h"
#include "host/core/services.h"

namespace fx {

// _FXSTART built no settings panel.
class NoPanelError : public std::runtime_error {
public:
    NoPanelError() : std::runtime_error("the plug-in built no settings panel") {}
};

class EffectSession {
public:
    // Starts an activation of `plugin` over `image` and its region (default:
    // the whole image) with `background`; its panel opens in a fresh host
    // window. Throws NoPanelError when there is no panel (the activation is
    // then ended and the plug-in unloaded).
    EffectSession(std::unique_ptr<Plugin> plugin, Image image, const std::optional<Region>& region = std::nullopt,
                  const std::array<BYTE, 3>& background = {255, 255, 255});
    // The same for the plug-in in `file`, loaded first; throws PluginError
    // when it cannot be loaded.
    EffectSession(const std::filesystem::path& file, Image image, const std::optional<Region>& region = std::nullopt,
                  const std::array<BYTE, 3>& background = {255, 255, 255});
    // The same over `source` while a decoder fills it (ImageHost's second
    // form): both outlive the session.
    EffectSession(std::unique_ptr<Plugin> plugin, Image& source, const RowProgress& decoded,
                  const std::optional<Region>& region, const std::array<BYTE, 3>& background);
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

    const Plugin& plugin() const { return *plugin_; }
    // The settings panel, to be worked as a person would.
    HWND panel() const { return activation_.panel(); }
    // The record given to _FXSTART, and to _FXPROCESS by process().
    FxContext& record() { return record_; }
    const ImageHost& images() const { return host_; }
    ImageHost& images() { return host_; }

    // _FXPROCESS over the region; `onProgress` hears every Progress call and
    // answers true to ask the plug-in to stop. Returns the plug-in's answer
    // (0: it stopped early).
    INT process(const ImageHost::ProgressCallback& onProgress = {});
    Image takeResult() { return host_.takeResult(); }

private:
    // Throws NoPanelError when _FXSTART built no panel.
    void requirePanel();

    std::unique_ptr<Plugin> plugin_;
    ImageHost host_;
    ServiceBinding binding_;
    HostWindow window_;
    FxContext record_;
    Activation activation_;
};

}  // namespace fx
