/*
 * Finds and loads the plug-in, opens it over a single pixel, and rewords only a missing panel as a
 * CommandError naming the file.
 */
#include "host/cli/panel_session.h"

#include "host/cli/command.h"
#include "host/cli/messages.h"

namespace fx::cli {

EffectSession openPanel(const std::string& effect)
{
    const auto file = locatePlugin(effect);
    try {
        return EffectSession(loadPlugin(file), Image(1, 1, PixelFormat::Rgb));
    } catch (const NoPanelError& e) {
        throw CommandError("'" + shown(file) + "': " + e.what());
    }
}

}  // namespace fx::cli
