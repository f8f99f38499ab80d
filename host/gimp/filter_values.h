// The settings of one filter run as the procedure's arguments carry them:
// each option row's value as fx apply's option takes it ("10",
// "horizontal"), and the seed. Kept between runs as GIMP keeps a filter's
// last values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/effect_settings.h"

namespace fx::gimp {

struct FilterValues {
    std::vector<std::string> rows;  // in table order
    std::int32_t seed = 0;

    bool operator==(const FilterValues&) const = default;
};

// Every row at the value the panel opens with, and `seed`.
FilterValues defaultValues(std::string_view effect, std::int32_t seed);

// The named options fx apply would be given: the rows whose value is not
// the panel's default, so that a run at the defaults is fx apply's without
// options. Throws run::SettingRefused for a seed outside 0..65535 or rows
// that need different mode buttons (Lock and Unlock), in fx's words.
run::EffectSettings settingsOf(std::string_view effect, const FilterValues& values);

// As gimp_set_data keeps them, and back; nothing for bytes of another
// effect's rows or of an older layout.
std::vector<std::uint8_t> storedValues(const FilterValues& values);
std::optional<FilterValues> restoredValues(std::string_view effect, std::span<const std::uint8_t> bytes);

}  // namespace fx::gimp
