// Works an open settings panel as a person would, to put a run's settings
// into the plug-in.
#pragma once

#include <string_view>

#include "host/run/effect_settings.h"
#include "platform/win16/win16.h"

namespace fx::run {

// Applies the named effect options (in table order; each mode button is
// clicked once, before the options that need it), then the --click and
// --slider actions in the order given. Throws SettingRefused for a value
// outside a slider's range, a control the panel lacks or one it disabled;
// `imageKind` ("grey", ...) is named when a disabled control is the reason.
void applyPanelSettings(HWND panel, const EffectSettings& settings, std::string_view imageKind);

}  // namespace fx::run
