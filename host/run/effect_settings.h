// The settings one run gives an effect's panel: named option rows with the
// text of their values, raw panel actions, and the background colour.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/run/effect_options.h"

namespace fx::run {

// One named effect option with the text it was given.
struct NamedSetting {
    const EffectOption* option;
    std::string value;
};

// A click on a button or a drag of a slider, worked in the order given.
struct PanelAction {
    enum class Kind { Click, Slider } kind;
    std::uint16_t id;
    int value = 0;          // Slider only
    std::string valueText;  // Slider only: the value as given
    std::string text;       // as given, for messages: "--slider 11301=50"
};

struct EffectSettings {
    std::array<std::uint8_t, 3> background{255, 255, 255};
    std::vector<NamedSetting> named;  // in table order
    std::vector<PanelAction> actions;
};

// A setting the panel does not take; the message says which and why.
class SettingRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace fx::run
