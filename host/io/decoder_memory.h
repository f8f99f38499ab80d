// The memory that a format's decoder holds for the whole picture besides
// the rows it hands on, from what the file's header says: the part of a
// read that grows with the picture and that fx's own buffers leave out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/io/chunk_walk.h"

namespace fx::io {

// Bytes held for a `width` x `height` picture of `format` ("JPEG", "GIF",
// ...) in a file whose structure walked as `walked` and whose first bytes
// are `head`; 0 for a decoder that holds only strips. An estimate from
// above of what was measured for each.
std::uint64_t decoderHeldBytes(std::string_view format, const FileStructure& walked,
                               std::span<const unsigned char> head, std::uint64_t width, std::uint64_t height);

}  // namespace fx::io
