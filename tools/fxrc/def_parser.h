// The module definition (.def): identity, data segment, heap and exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fxrc {

struct ModuleExport {
    std::string name;    // the export's name (WEP, _FXSTART, DLGPROC)
    std::string symbol;  // the C symbol bound to it (equals name unless NAME=symbol)
    std::uint16_t ordinal = 0;
    bool resident = false;
    int line = 0;
};

struct ModuleDefinition {
    std::string moduleName;
    std::string description;
    std::uint16_t expectedWinVersion = 0x030A;
    std::uint16_t dataFlags = 1;  // MODULE_DATA_SINGLE
    std::uint16_t heapSize = 0;
    std::uint16_t stackSize = 0;
    std::vector<ModuleExport> exports;  // in the order written
};

// Throws Error ("file:line: message") on anything it does not understand.
ModuleDefinition parseModuleDefinition(std::string_view text, const std::string& fileName);

}  // namespace fxrc
