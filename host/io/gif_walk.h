// The frames of a GIF, counted by walking its blocks (no pixel is decoded):
// the loader counts only so many, and it reads a frame cut short with its
// missing rows taken from the frame before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/io/chunk_walk.h"

namespace fx::io {

struct GifFrames {
    std::uint64_t count = 0;           // image descriptors found, the one cut short included
    std::optional<std::uint64_t> cut;  // the frame whose data the file ends inside
};

// Walks the blocks after the header up to the trailer or the end of the
// file's `size` bytes. A file that is no GIF gives a count of 0.
GifFrames walkGifFrames(std::uint64_t size, const ReadAt& read);

// The same for a file on disk; nothing when it cannot be read.
std::optional<GifFrames> walkGifFrames(const std::filesystem::path& path);

}  // namespace fx::io
