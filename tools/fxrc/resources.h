// Turns the entries of a resource script into the stored resources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/fxrc/bytes.h"
#include "tools/fxrc/rc_parser.h"

namespace fxrc {

enum : std::uint16_t {
    TYPE_CURSOR = 1,
    TYPE_BITMAP = 2,
    TYPE_RCDATA = 10,
    TYPE_GROUP_CURSOR = 12,
    TYPE_TEMPLATE = 256,
};

struct Resource {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    Bytes bytes;  // padded to a multiple of 16
};

struct CompiledResources {
    std::vector<Resource> resources;
    std::vector<std::filesystem::path> sources;  // every file read, for the depfile
};

// RCDATA from a text file: its bytes without trailing line breaks, then a NUL.
Bytes compileText(std::string_view text, const std::string& fileName);

// Throws Error naming the script line or the source file line at fault.
CompiledResources compileResources(const ResourceScript& script, const std::string& scriptName);

}  // namespace fxrc
