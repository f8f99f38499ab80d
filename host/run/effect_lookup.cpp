/*
 * Finds an effect's plug-in file and, when the search fails, turns the PluginError into an
 * EffectNotFound that separates an effect not installed from an unknown name.
 */
#include "host/run/effect_lookup.h"

#include <algorithm>

#include <fmt/format.h>

#include "host/core/plugin.h"
#include "host/run/effect_options.h"
#include "host/run/escaped_text.h"
#include "host/run/suggest.h"
#include "host/run/text_case.h"

namespace fx::run {

std::filesystem::path locateEffect(const std::string& effect, const std::filesystem::path& ownFolder)
{
    // The search and the comparisons use the lower-case name; the messages quote the effect as the
    // user typed it, escaped.
    const std::string name = lowerCase(effect);
    try {
        return findPlugin(name, ownFolder);
    } catch (const PluginError&) {
        auto known = knownEffectNames();
        // Sorted for the list in the message; the table's own order is not alphabetical by any
        // rule here.
        std::sort(known.begin(), known.end());
        const std::string where = fmt::format("no {}.so in FX_PLUGIN_PATH or '{}'", name, escaped(ownFolder.native()));
        if (std::find(known.begin(), known.end(), name) != known.end())
            throw EffectNotFound(fmt::format("'{}': effect not installed ({})", escaped(effect), where), true);
        std::string list;
        for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
        throw EffectNotFound(fmt::format("'{}': unknown effect{} (fx knows {}; {})", escaped(effect),
                                         didYouMean(name, known), list, where),
                             false);
    }
}

}  // namespace fx::run
