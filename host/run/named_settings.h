// The named options a front end was given for an effect, checked against
// the effect's rows before any panel is opened.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/effect_settings.h"

namespace fx::run {

// Option values by option name ("level" for --level).
using NamedValues = std::map<std::string, std::string, std::less<>>;

// The options given, each an option of `effect` (its name: "threshold"), in
// the table's order, none needing another mode button than another.
// Throws SettingRefused naming the option; the values are the panel's to check.
std::vector<NamedSetting> namedSettings(std::string_view effect, const NamedValues& given);

}  // namespace fx::run
