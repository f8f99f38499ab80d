/*
 * Words the list of known effects for messages and titles, with listOfEffects doing the joining
 * for both lists.
 */
#include "host/run/effect_list.h"

#include <cctype>

namespace fx::run {

std::string listOfEffects(std::string (*shown)(std::string_view name), std::string_view lastJoin)
{
    const auto effects = knownEffects();
    std::string text;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        // Only the last gap takes lastJoin: three names with " and " give "a, b and c", and a
        // single name gets no separator.
        if (i > 0) text += i + 1 == effects.size() ? lastJoin : std::string_view(", ");
        text += shown(effects[i].name);
    }
    return text;
}

std::string effectChoices()
{
    return listOfEffects([](std::string_view name) { return std::string(name); }, ", ") + " or a plug-in file";
}

std::string effectTitle(std::string_view name)
{
    std::string title(name);
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

std::string effectTitles()
{
    return listOfEffects(effectTitle, " and ");
}

}  // namespace fx::run
