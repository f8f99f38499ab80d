// The named options of each effect, declared once: which panel control an
// option works and how. The command line, its help text and the checks of
// the values all come from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fx::cli {

// A word an option takes and the button a person clicks for it.
struct OptionChoice {
    std::string_view value;
    std::uint16_t buttonId;
};

struct EffectOption {
    std::string_view effect{};  // "threshold"
    std::string_view name{};    // "level" for --level
    std::string_view help{};
    // Clicked once before any of the effect's options that name it; options
    // naming different mode buttons cannot be combined (Lock and Unlock).
    std::uint16_t modeButtonId = 0;
    std::string_view modeButtonName{};  // "Unlock": said when the button is disabled
    // A slider option moves this slider to the value; 0 for a choice option.
    std::uint16_t sliderId = 0;
    // The slider's range as the help text gives it; the range checked is the
    // one in the slider's template data (a test holds the two together).
    int helpMin = 0;
    int helpMax = 0;
    // A choice option clicks the button of the value given.
    std::span<const OptionChoice> choices{};

    bool isSlider() const { return sliderId != 0; }
};

// Every row of the table, in the order the options are applied.
std::span<const EffectOption> effectOptions();

// The rows of one effect (by its name: "threshold"), in table order.
std::vector<const EffectOption*> optionsOf(std::string_view effect);

// The distinct option names of all effects, in table order.
std::vector<std::string_view> allOptionNames();

// For the help of one option name: what it does in each effect that has it.
std::string optionHelp(std::string_view name);

// "N" for a slider row, "a|b|c" for a choice row.
std::string valueSyntax(const EffectOption& option);

}  // namespace fx::cli
