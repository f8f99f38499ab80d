/*
 * Keeps each effect's settings in GIMP's data store as the bytes storedValues makes, and reads
 * them back through restoredValues.
 */
#include "host/gimp/last_values.h"

#include <libgimp/gimp.h>

#include <vector>

#include "host/gimp/procedures.h"

namespace fx::gimp {

void keepValues(std::string_view effect, const FilterValues& values)
{
    const auto bytes = storedValues(values);
    gimp_set_data(procedureName(effect).c_str(), bytes.data(), static_cast<guint32>(bytes.size()));
}

std::optional<FilterValues> lastValues(std::string_view effect)
{
    const auto name = procedureName(effect);
    const gint size = gimp_get_data_size(name.c_str());
    // Asked first because gimp_get_data fills a buffer the caller must have sized.
    if (size <= 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!gimp_get_data(name.c_str(), bytes.data())) return std::nullopt;
    return restoredValues(effect, bytes);
}

}  // namespace fx::gimp
