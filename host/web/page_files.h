// The page's files (HTML, CSS, script), embedded into fx at build time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fx::web {

struct PageFile {
    std::string_view name;  // "index.html"
    std::span<const std::uint8_t> bytes;
};

std::span<const PageFile> pageFiles();

// The file of that exact name, or nothing.
std::optional<PageFile> pageFile(std::string_view name);

// The Content-Type for a file name by its extension.
std::string_view contentTypeFor(std::string_view name);

}  // namespace fx::web
