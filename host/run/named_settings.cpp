/*
 * Matches the option values a caller was given to the rows of the effect's table. Unknown names
 * are refused first, then the given rows are collected, and last the mode buttons they need are
 * checked against each other.
 */
#include "host/run/named_settings.h"

#include <algorithm>

#include <fmt/format.h>

namespace fx::run {

std::vector<NamedSetting> namedSettings(std::string_view effect, const NamedValues& given)
{
    const auto rows = optionsOf(effect);
    for (const auto& entry : given) {
        const std::string& name = entry.first;  // a plain reference: clang 14 cannot capture a structured binding
        if (std::none_of(rows.begin(), rows.end(), [&](const EffectOption* r) { return r->name == name; })) {
            if (rows.empty())
                throw SettingRefused(
                    fmt::format("--{} is not an option of {} (use --click and --slider)", name, effect));
            std::string known;
            for (const auto* r : rows) known += fmt::format("{}--{}", known.empty() ? "" : ", ", r->name);
            throw SettingRefused(fmt::format("--{} is not an option of {} (its options: {})", name, effect, known));
        }
    }
    std::vector<NamedSetting> named;
    std::vector<const EffectOption*> options;
    // Walking the table rather than the map gives table order, where the map would give the names
    // sorted. Each setting points at its row and copies the value.
    for (const auto* row : rows) {
        auto value = given.find(row->name);
        if (value == given.end()) continue;
        named.push_back({row, value->second});
        options.push_back(row);
    }
    if (const auto why = modeButtonConflict(options); !why.empty()) throw SettingRefused(why);
    return named;
}

}  // namespace fx::run
