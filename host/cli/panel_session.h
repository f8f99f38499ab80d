// A plug-in's settings panel opened in a real activation over a 1x1 RGB
// image, for the commands that look at the panel rather than process.
#pragma once

#include <string>

#include "host/core/effect_session.h"

namespace fx::cli {

// Throws CommandError when EFFECT's plug-in cannot be loaded or builds no panel.
EffectSession openPanel(const std::string& effect);

}  // namespace fx::cli
