#include "host/cli/panel_session.h"

#include "host/cli/command.h"
#include "host/cli/messages.h"

namespace fx::cli {

PanelSession::PanelSession(const std::filesystem::path& plugin)
    : images_(Image(1, 1, PixelFormat::Rgb)), binding_(images_, 0)
{
    try {
        plugin_ = std::make_unique<Plugin>(plugin);
    } catch (const PluginError& e) {
        throw CommandError(e.what());
    }
    record_ = images_.makeRecord(binding_.table(), window_.hwnd(), Region{0, 0, 0, 0}, {255, 255, 255});
    activation_ = std::make_unique<Activation>(*plugin_, window_, record_);
    if (!activation_->started() || activation_->panel() == 0)
        throw CommandError(shown(plugin) + ": the plug-in built no settings panel");
}

// The activation ends before the plug-in is unloaded.
PanelSession::~PanelSession()
{
    activation_.reset();
}

}  // namespace fx::cli
