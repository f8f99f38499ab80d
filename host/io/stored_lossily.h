// Whether a file's pixels were stored with a lossy compression, so that an
// output of them need not be written without loss.
#pragma once

#include <filesystem>
#include <string_view>

namespace fx::io {

// JPEG and HEIF are; WebP is unless its image is stored lossless (VP8L);
// the other formats fx reads store pixels as they are.
bool storedLossily(std::string_view format, const std::filesystem::path& path);

}  // namespace fx::io
