/*
 * Cuts items and fields out of the state JSON by text search alone. itemOf takes the object around
 * an id, fieldOf the value after a field's name, and the overload with an id chains the two.
 * Something missing yields an empty or bracketed text, so a comparison fails readably.
 */
#include "tests/host/web/state_probe.h"

namespace fx::web::test {

std::string itemOf(const std::string& state, int id)
{
    // The closing comma keeps 20 from matching 206.
    const std::string mark = "\"id\":" + std::to_string(id) + ",";
    const auto at = state.find(mark);
    if (at == std::string::npos) return "";
    const auto start = state.rfind("{\"kind\":", at);
    if (start == std::string::npos) return "";
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = start; i < state.size(); ++i) {
        const char c = state[i];
        // Braces inside a string must not change the depth, and an escaped quote must not end the
        // string.
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return state.substr(start, i - start + 1);
        }
    }
    return "";
}

std::string fieldOf(const std::string& json, const std::string& field)
{
    const std::string mark = "\"" + field + "\":";
    const auto at = json.find(mark);
    if (at == std::string::npos) return "(no " + field + ")";
    const auto begin = at + mark.size();
    if (begin < json.size() && json[begin] == '"') {
        // A backslash skips two characters, so \" stays inside the value.
        auto end = begin + 1;
        while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
        return json.substr(begin, end - begin + 1);
    }
    const auto end = json.find_first_of(",}]", begin);
    return json.substr(begin, end - begin);
}

std::string fieldOf(const std::string& state, int id, const std::string& field)
{
    const std::string item = itemOf(state, id);
    if (item.empty()) return "(no control " + std::to_string(id) + ")";
    return fieldOf(item, field);
}

}  // namespace fx::web::test
