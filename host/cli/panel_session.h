// A plug-in's settings panel opened in a real activation over a 1x1 RGB
// image, for the commands that look at the panel rather than process.
#pragma once

#include <filesystem>
#include <memory>

#include "host/core/activation.h"
#include "host/core/image_host.h"

namespace fx::cli {

class PanelSession {
public:
    // Throws CommandError when the plug-in cannot be loaded or builds no panel.
    explicit PanelSession(const std::filesystem::path& plugin);
    ~PanelSession();
    PanelSession(const PanelSession&) = delete;
    PanelSession& operator=(const PanelSession&) = delete;

    HWND panel() const { return activation_->panel(); }

private:
    std::unique_ptr<Plugin> plugin_;
    HostWindow window_;
    ImageHost images_;
    ServiceBinding binding_;
    FxContext record_;
    std::unique_ptr<Activation> activation_;
};

}  // namespace fx::cli
