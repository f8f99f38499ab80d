// The resource script (.rc): one resource a line,  ID TYPE FLAGS... "file".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// Throws Error ("file:line: message").
std::vector<ResourceEntry> parseResourceScript(std::string_view text, const std::string& fileName,
                                               const std::filesystem::path& baseDir);

}  // namespace fxrc
