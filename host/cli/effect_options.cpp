#include "host/cli/effect_options.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace fx::cli {
namespace {

// Threshold: --level moves the first slider with Lock checked, so the panel
// moves all three; the per-channel options click Unlock and move one each.
constexpr std::uint16_t kThresholdLock = 11601;
constexpr std::uint16_t kThresholdUnlock = 11600;

// A slider row names the slider and its range as the help gives it; a
// choice row (wave, stucco and wind, later) lists its words with the radio
// or picture button each one clicks:
//   {.effect = "wind", .name = "direction", .help = "...", .choices = kWindDirections}
// with kWindDirections = {{"left", ID}, {"right", ID}}.
constexpr std::array kOptions{
    EffectOption{.effect = "threshold",
                 .name = "level",
                 .help = "threshold of all three channels together, in percent",
                 .modeButtonId = kThresholdLock,
                 .modeButtonName = "Lock",
                 .sliderId = 11301,
                 .helpMin = 0,
                 .helpMax = 100},
    EffectOption{.effect = "threshold",
                 .name = "red-cyan",
                 .help = "red/cyan threshold alone, in percent",
                 .modeButtonId = kThresholdUnlock,
                 .modeButtonName = "Unlock",
                 .sliderId = 11301,
                 .helpMin = 0,
                 .helpMax = 100},
    EffectOption{.effect = "threshold",
                 .name = "green-magenta",
                 .help = "green/magenta threshold alone, in percent",
                 .modeButtonId = kThresholdUnlock,
                 .modeButtonName = "Unlock",
                 .sliderId = 11303,
                 .helpMin = 0,
                 .helpMax = 100},
    EffectOption{.effect = "threshold",
                 .name = "blue-yellow",
                 .help = "blue/yellow threshold alone, in percent",
                 .modeButtonId = kThresholdUnlock,
                 .modeButtonName = "Unlock",
                 .sliderId = 11305,
                 .helpMin = 0,
                 .helpMax = 100},
};

}  // namespace

std::span<const EffectOption> effectOptions()
{
    return kOptions;
}

std::vector<const EffectOption*> optionsOf(std::string_view effect)
{
    std::vector<const EffectOption*> rows;
    for (const auto& row : kOptions)
        if (row.effect == effect) rows.push_back(&row);
    return rows;
}

std::vector<std::string_view> allOptionNames()
{
    std::vector<std::string_view> names;
    for (const auto& row : kOptions)
        if (std::find(names.begin(), names.end(), row.name) == names.end()) names.push_back(row.name);
    return names;
}

std::string valueSyntax(const EffectOption& option)
{
    if (option.isSlider()) return "N";
    std::string text;
    for (const auto& choice : option.choices) {
        if (!text.empty()) text += '|';
        text += choice.value;
    }
    return text;
}

std::string optionHelp(std::string_view name)
{
    std::string text;
    for (const auto& row : kOptions) {
        if (row.name != name) continue;
        if (!text.empty()) text += "; ";
        if (row.isSlider())
            text += fmt::format("{}: {} ({}..{})", row.effect, row.help, row.helpMin, row.helpMax);
        else
            text += fmt::format("{}: {} ({})", row.effect, row.help, valueSyntax(row));
    }
    return text;
}

}  // namespace fx::cli
