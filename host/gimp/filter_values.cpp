/*
 * Moves a filter's settings between three forms: row texts by position, the named options a run
 * takes, and flat bytes for keeping or sending. A row carries no name, so its meaning and the
 * expected number of rows come from run::optionsOf(effect), whose order must be the one the rows
 * were filled in.
 */
#include "host/gimp/filter_values.h"

#include <cstring>

#include <fmt/format.h>

#include "host/run/effect_options.h"
#include "host/run/seed_range.h"
#include "host/run/whole_number.h"

namespace fx::gimp {

FilterValues defaultValues(std::string_view effect, std::int32_t seed)
{
    FilterValues values;
    for (const auto* row : run::optionsOf(effect)) values.rows.push_back(run::defaultText(*row));
    values.seed = seed;
    return values;
}

run::EffectSettings settingsOf(std::string_view effect, const FilterValues& values)
{
    if (values.seed < 0 || values.seed > run::kMostSeed)
        throw run::SettingRefused(fmt::format("--seed: {} (the effects take 16 bits of it)",
                                              wholeProblem(std::to_string(values.seed), 0, run::kMostSeed)));
    const auto rows = run::optionsOf(effect);
    run::EffectSettings settings;
    std::vector<const run::EffectOption*> given;
    // Stops at the shorter list: a row not given stays at its default.
    for (std::size_t i = 0; i < rows.size() && i < values.rows.size(); ++i) {
        if (values.rows[i] == run::defaultText(*rows[i])) continue;
        settings.named.push_back({rows[i], values.rows[i]});
        given.push_back(rows[i]);
    }
    // An empty text means the given rows can go together.
    if (const auto conflict = run::modeButtonConflict(given); !conflict.empty()) throw run::SettingRefused(conflict);
    return settings;
}

// The seed, then each row's text ended by a zero byte.
std::vector<std::uint8_t> storedValues(const FilterValues& values)
{
    // Seed 7 with rows "10" and "horizontal" makes 4 + 3 + 11 = 18 bytes; an empty row is a lone
    // zero byte.
    std::vector<std::uint8_t> bytes(sizeof values.seed);
    std::memcpy(bytes.data(), &values.seed, sizeof values.seed);
    for (const auto& row : values.rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::optional<FilterValues> restoredValues(std::string_view effect, std::span<const std::uint8_t> bytes)
{
    FilterValues values;
    if (bytes.size() < sizeof values.seed) return std::nullopt;
    std::memcpy(&values.seed, bytes.data(), sizeof values.seed);
    std::string row;
    for (const auto byte : bytes.subspan(sizeof values.seed)) {
        if (byte != 0) {
            row.push_back(static_cast<char>(byte));
            continue;
        }
        values.rows.push_back(std::move(row));
        // A moved-from string has no promised content, so it is emptied before the next row.
        row.clear();
    }
    // Text left without its zero byte was cut short. The seed's range is not checked here but in
    // settingsOf.
    if (!row.empty() || values.rows.size() != run::optionsOf(effect).size()) return std::nullopt;
    return values;
}

}  // namespace fx::gimp
