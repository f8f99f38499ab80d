/*
 * Checks how a filter's rows of text become fx options, and how they survive being stored as
 * bytes. The path runs from defaultValues or hand-written rows through settingsOf, which names
 * only what differs from a default and throws SettingRefused for values that cannot go together.
 * The stored form is then read back with restoredValues, which gives nothing when the bytes do not
 * fit the effect.
 */
#include "host/gimp/filter_values.h"

#include <gtest/gtest.h>

#include "host/run/effect_options.h"

namespace fx::gimp {
namespace {

std::vector<std::string> namesOf(const run::EffectSettings& settings)
{
    std::vector<std::string> names;
    for (const auto& named : settings.named) names.push_back(std::string(named.option->name) + "=" + named.value);
    return names;
}

TEST(FilterValues, DefaultsGiveNoOptions)
{
    for (const auto& effect : run::knownEffectNames()) {
        const auto values = defaultValues(effect, 7);
        EXPECT_EQ(values.rows.size(), run::optionsOf(effect).size()) << effect;
        EXPECT_TRUE(settingsOf(effect, values).named.empty()) << effect;
    }
}

TEST(FilterValues, OnlyRowsOffTheirDefaultsAreNamed)
{
    struct Case {
        std::string effect;
        std::vector<std::string> rows;
        std::vector<std::string> named;
    };
    // Wave's "smooth" and "50" are defaults, so the first case names the direction alone; the
    // second leaves out "vertical" for the same reason but names amplitude=12.
    const Case cases[] = {
        {"wave", {"horizontal", "smooth", "50"}, {"direction=horizontal"}},
        {"wave", {"vertical", "square", "12"}, {"shape=square", "amplitude=12"}},
        {"threshold", {"40", "0", "0", "0"}, {"level=40"}},
        {"threshold", {"0", "10", "0", "90"}, {"red-cyan=10", "blue-yellow=90"}},
        {"wind", {"blast", "left"}, {"method=blast"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(settingsOf(c.effect, {c.rows, 0})), c.named) << c.effect << " " << c.rows.front();
}

TEST(FilterValues, RefusedInFxWords)
{
    struct Case {
        std::string effect;
        FilterValues values;
        std::string message;
    };
    // 65536 and -1 lie just past the two ends of the seed's range, so an off-by-one in either
    // bound shows here.
    const Case cases[] = {
        {"threshold", {{"40", "10", "0", "0"}, 0}, "--level and --red-cyan cannot be used together"},
        {"stucco", defaultValues("stucco", 65536),
         "--seed: '65536' is outside 0..65535 (the effects take 16 bits of it)"},
        {"stucco", defaultValues("stucco", -1), "--seed: '-1' is outside 0..65535 (the effects take 16 bits of it)"},
    };
    for (const auto& c : cases) {
        try {
            settingsOf(c.effect, c.values);
            // Reached only if settingsOf did not throw; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const run::SettingRefused& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(FilterValues, KeptAndRestored)
{
    // 65535 is the highest seed accepted, so the stored form has to carry all 16 bits.
    const FilterValues values{{"bottom", "3", "0", "10"}, 65535};
    const auto bytes = storedValues(values);
    EXPECT_EQ(restoredValues("stucco", bytes), values);
    // Another effect's rows, a cut copy, no bytes: nothing.
    EXPECT_EQ(restoredValues("wave", bytes), std::nullopt);
    EXPECT_EQ(restoredValues("stucco", std::span(bytes).first(bytes.size() - 1)), std::nullopt);
    EXPECT_EQ(restoredValues("stucco", {}), std::nullopt);
}

}  // namespace
}  // namespace fx::gimp
