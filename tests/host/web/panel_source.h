// An effect's panel as its source file writes it (effects/NAME/NAME.panel,
// ids named from NAME_ids.h and the shared panel ids): the tests' own view
// of what the panel must hold, read apart from the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fx::web::test {

struct SourceItem {
    int depth;
    std::string kind;   // "panel", "group", "control"
    std::string label;  // the class: "picture-button", ...; "panel" for the root
    std::uint16_t id;
    std::string text;
};

std::vector<SourceItem> readPanelSource(const std::string& effect);

}  // namespace fx::web::test
