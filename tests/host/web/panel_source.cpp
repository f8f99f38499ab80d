#include "tests/host/web/panel_source.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fx::web::test {
namespace {

void readIds(const std::string& path, std::map<std::string, long>& ids)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::regex define(R"(^#define\s+(\w+)\s+(\d+))");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, define)) ids[m[1]] = std::stol(m[2]);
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
    const std::regex item(R"(^( *)(panel|group|control)(?: ([a-z-]+))? .*\bid=(\S+) "([^"]*)\")");
    std::vector<SourceItem> items;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(' ') == std::string::npos || line[line.find_first_not_of(' ')] == '#') continue;
        if (!std::regex_search(line, m, item)) throw std::runtime_error("unread panel line: " + line);
        const std::string idText = m[4];
        long id = 0;
        if (ids.contains(idText))
            id = ids.at(idText);
        else
            id = std::stol(idText, nullptr, 0);
        items.push_back({static_cast<int>(m[1].length() / 2), m[2], m[3].matched ? m[3].str() : "panel",
                         static_cast<std::uint16_t>(id), m[5]});
    }
    return items;
}

}  // namespace fx::web::test
