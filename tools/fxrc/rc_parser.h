// The resource script (.rc): one resource a line,  ID TYPE FLAGS... "file".
// `#include "NAME_ids.h"` lines read the effect's ids header first, so that
// ids (here and in the panel template) may be written as its names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fxrc/symbols.h"

namespace fxrc {

enum class ResourceKind { Template, RcData, Bitmap, Cursor };

struct ResourceEntry {
    std::uint16_t id = 0;
    ResourceKind kind = ResourceKind::RcData;
    std::uint16_t flags = 0;
    std::filesystem::path file;  // resolved against the script's folder
    std::string fileAsWritten;
    int line = 0;
};

struct ResourceScript {
    std::vector<ResourceEntry> entries;
    Symbols symbols;                             // from the included headers
    std::vector<std::filesystem::path> headers;  // for the depfile
};

// Throws Error ("file:line: message").
ResourceScript parseResourceScript(std::string_view text, const std::string& fileName,
                                   const std::filesystem::path& baseDir);

}  // namespace fxrc
