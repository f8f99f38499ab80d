/*
 * Gathers the option rows of all known effects into one table and answers questions about options
 * from it, while per-effect flags are read straight from knownEffects. The table is built at the
 * first use and not changed afterwards, so the spans and pointers handed out stay good. Effect
 * names are compared exactly, so a caller with a user's spelling must lower its case first.
 */
#include "host/run/effect_options.h"

#include <algorithm>

#include <fmt/format.h>

#include "host/run/effect_list.h"

namespace fx::run {
namespace {

std::vector<EffectOption> gatherRows()
{
    std::vector<EffectOption> rows;
    for (const KnownEffect& effect : knownEffects())
        for (const OptionRow& row : effect.options.rows) {
            EffectOption gathered;
            // Assigns only the OptionRow part; the effect's name, which the source row lacks, is
            // added after it.
            static_cast<OptionRow&>(gathered) = row;
            gathered.effect = effect.name;
            rows.push_back(gathered);
        }
    return rows;
}

const std::vector<EffectOption>& allRows()
{
    // A static local is initialised once even when threads arrive together. Changing the vector
    // later would break the pointers optionsOf returns.
    static const std::vector<EffectOption> rows = gatherRows();
    return rows;
}

}  // namespace

std::span<const EffectOption> effectOptions()
{
    return allRows();
}

std::vector<const EffectOption*> optionsOf(std::string_view effect)
{
    std::vector<const EffectOption*> rows;
    for (const auto& row : allRows())
        if (row.effect == effect) rows.push_back(&row);
    return rows;
}

std::vector<std::string> knownEffectNames()
{
    std::vector<std::string> names;
    for (const KnownEffect& known : knownEffects()) names.emplace_back(known.name);
    return names;
}

bool usesSeed(std::string_view effect)
{
    for (const KnownEffect& known : knownEffects())
        if (known.name == effect) return known.options.usesSeed;
    return true;
}

bool defaultsChangeNothing(std::string_view effect)
{
    for (const KnownEffect& known : knownEffects())
        if (known.name == effect) return known.options.defaultsChangeNothing;
    return false;
}

RowStores rowStoresOf(std::string_view effect)
{
    for (const KnownEffect& known : knownEffects())
        if (known.name == effect) return known.options.rowStores;
    return RowStores::Any;
}

bool movesPixels(std::string_view effect)
{
    for (const KnownEffect& known : knownEffects())
        if (known.name == effect) return known.options.movesPixels;
    return false;
}

std::vector<std::string_view> allOptionNames()
{
    std::vector<std::string_view> names;
    // The linear search keeps each name at its first place in the table; sorting to drop
    // duplicates would lose that order.
    for (const auto& row : allRows())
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

std::string defaultText(const EffectOption& option)
{
    if (option.isSlider()) return std::to_string(option.helpDefault);
    // The default is stored as a button id, so the word comes from the choice with that id.
    for (const auto& choice : option.choices)
        if (choice.buttonId == option.helpDefaultButton) return std::string(choice.value);
    return {};
}

// Effects sharing an option name are joined with "; ", each as "effect: help (0..255)" or "effect:
// help (a|b)". A name no row has gives an empty text.
std::string optionHelp(std::string_view name)
{
    std::string text;
    for (const auto& row : allRows()) {
        if (row.name != name) continue;
        if (!text.empty()) text += "; ";
        if (row.isSlider())
            text += fmt::format("{}: {} ({}..{})", row.effect, row.help, row.helpMin, row.helpMax);
        else
            text += fmt::format("{}: {} ({})", row.effect, row.help, valueSyntax(row));
    }
    return text;
}

std::string modeButtonConflict(std::span<const EffectOption* const> given)
{
    // An id of 0 means the option needs no mode button and conflicts with nothing: ids 0, 5, 5
    // pass, while 0, 5, 7 fail on the last two. The message names the option given earlier first,
    // because the outer loop reaches it first.
    for (const EffectOption* a : given)
        for (const EffectOption* b : given)
            if (a->modeButtonId != 0 && b->modeButtonId != 0 && a->modeButtonId != b->modeButtonId)
                return fmt::format("--{} and --{} cannot be used together", a->name, b->name);
    return {};
}

}  // namespace fx::run
