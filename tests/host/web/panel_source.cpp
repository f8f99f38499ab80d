/*
 * Turns an effect's .panel text into a flat list in file order, where nesting survives as a depth
 * taken from the indentation. The id names are gathered first, from the shared header and then the
 * effect's own, into one map that the line parser looks up. A file that cannot be opened or a line
 * without an id or quoted text throws, so no partial list comes back.
 */
#include "tests/host/web/panel_source.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fx::web::test {
namespace {

void readIds(const std::string& path, std::map<std::string, long>& ids)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string define, name, number;
        // Plain decimal defines are taken and others, such as 0x10 or (5), are passed over. A
        // repeated name keeps its last value, so an effect's id overrides a shared one.
        if (words >> define >> name >> number && define == "#define" &&
            number.find_first_not_of("0123456789") == std::string::npos)
            ids[name] = std::stol(number);
    }
}

}  // namespace

std::vector<SourceItem> readPanelSource(const std::string& effect)
{
    const std::string root = FX_SOURCE_DIR;
    std::map<std::string, long> ids;
    readIds(root + "/framework/panel/panel_ids.h", ids);
    readIds(root + "/effects/" + effect + "/" + effect + "_ids.h", ids);

    std::ifstream in(root + "/effects/" + effect + "/" + effect + ".panel");
    if (!in) throw std::runtime_error("cannot read the panel source of " + effect);
    std::vector<SourceItem> items;
    std::string line;
    while (std::getline(in, line)) {
        const auto indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#') continue;
        // kind [class] fields... id=ID "text" ...
        const auto quote = line.find('"');
        const auto close = line.find('"', quote + 1);
        const auto idAt = line.rfind(" id=", quote);
        if (quote == std::string::npos || close == std::string::npos || idAt == std::string::npos)
            throw std::runtime_error("unread panel line: " + line);
        std::istringstream words(line.substr(indent, idAt - indent));
        std::string kind, label;
        words >> kind >> label;
        if (kind == "panel") label = "panel";
        // In `  group box id=12 "A"` idAt is 11 and quote is 18, so this takes 2 characters from
        // 15: "12".
        const std::string idText = line.substr(idAt + 4, quote - 1 - (idAt + 4));
        // Base 0 also reads 0x numbers; a name in neither header makes stol throw.
        const long id = ids.contains(idText) ? ids.at(idText) : std::stol(idText, nullptr, 0);
        items.push_back({static_cast<int>(indent / 2), kind, label, static_cast<std::uint16_t>(id),
                         line.substr(quote + 1, close - quote - 1)});
    }
    return items;
}

}  // namespace fx::web::test
