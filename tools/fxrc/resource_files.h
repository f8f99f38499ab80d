// The resources of a loaded plug-in as files that ordinary tools open:
// bitmaps as .bmp, the cursor as .cur (composed from the group cursor and
// its image), RCDATA as .txt (the text up to its NUL), anything else as .bin.
// Returns names and bytes; the caller writes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win16/host_api.h"

namespace fxrc {

struct ResourceFile {
    std::string name;  // bitmap_11600.bmp, cursor_30000.cur, rcdata_30000.txt, template_101.bin
    std::vector<std::uint8_t> bytes;
};

// One file per resource, except cursor images that a group cursor took in.
// A resource whose bytes do not hold what its type says is written as .bin.
std::vector<ResourceFile> resourceFiles(std::span<const win16::ResourceInfo> resources);

}  // namespace fxrc
