// The named options of every effect, gathered from the effects' own rows:
// which panel control an option works and how. The command line, its help
// text and the checks of the values all come from them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/option_rows.h"

namespace fx::run {

// The group of the effect options on fx apply's command line: its help (and
// the manual) lists them by effect, in its footer, not among the others.
inline constexpr const char* kEffectOptionsGroup = "Effect options";

// A row of an effect's table with the effect it belongs to.
struct EffectOption : OptionRow {
    std::string_view effect{};  // "threshold"
};

// Every effect's rows, effect by effect, each in the order it is applied.
std::span<const EffectOption> effectOptions();

// The rows of one effect (by its name: "threshold"), in table order.
std::vector<const EffectOption*> optionsOf(std::string_view effect);

// The names of the effects this fx was built with ("threshold", ...).
std::vector<std::string> knownEffectNames();

// The distinct option names of all effects, in table order.
std::vector<std::string_view> allOptionNames();

// Whether the effect (by its name) draws random numbers, so that a run says
// which seed it used; true for an effect fx does not know, which may draw.
bool usesSeed(std::string_view effect);
// Whether the effect's panel's defaults leave every image as it is; false
// for an effect fx does not know.
bool defaultsChangeNothing(std::string_view effect);
// How the effect stores its rows (EffectRows); Any for an effect fx does
// not know.
RowStores rowStoresOf(std::string_view effect);
// Whether the effect moves pixels, so that alpha moves with them
// (EffectRows); false for an effect fx does not know: its alpha is kept.
bool movesPixels(std::string_view effect);
// For the help of one option name: what it does in each effect that has it.
std::string optionHelp(std::string_view name);

// The value the panel opens with: "50" for a slider row, the checked
// choice's word for a choice row ("" when none of its choices is).
std::string defaultText(const EffectOption& option);

// "N" for a slider row, "a|b|c" for a choice row.
std::string valueSyntax(const EffectOption& option);

// The mode-button rule: options that need different mode buttons (Lock and
// Unlock) exclude each other. Why `given` breaks it ("--level and --red-cyan
// cannot be used together"), or "" when it does not.
std::string modeButtonConflict(std::span<const EffectOption* const> given);

}  // namespace fx::run
