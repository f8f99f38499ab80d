// Standard input and output as image files, so that fx works in a pipe.
// Both go through the file paths' own readImage and writeImage: every
// check and conversion is the same, and messages name the stream "-".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "host/io/image_file.h"

namespace fx::io {

// The name messages give a stream.
inline constexpr const char* kStreamName = "-";

// Reads the image that `fd` (standard input) carries: all of it is taken
// into memory first (at most options.limits.maxBytes), then read as a file.
// Throws Error, or Cancelled as readImage does.
LoadedImage readImageFromStream(int fd, const ReadOptions& options, const ReadHooks& hooks = {});
// The same up to the pixels, as openImage does; the copy of the stream stays
// open until the image is decoded.
OpenedImage openImageFromStream(int fd, const ReadOptions& options, const ReadHooks& hooks = {});

// Encodes `image` in the format `extension` names (".png") into a private
// temporary file and, once it is complete, copies it whole to `fd`
// (standard output). Throws Error or Cancelled as writeImage does; nothing
// reaches `fd` unless the encoding succeeded.
void writeImageToStream(int fd, const std::string& extension, const Image& image, const LoadedImage& source,
                        const WriteOptions& options, const std::function<bool()>& cancelled = {},
                        const std::function<void(int percent)>& onProgress = {});
// The same for rows that may still be becoming final, as writeImage takes them.
void writeImageToStream(int fd, const std::string& extension, RowSource& rows, const Metadata& metadata,
                        const WriteOptions& options, const std::function<bool()>& cancelled = {},
                        const std::function<void(int percent)>& onProgress = {});

// The extension that writes `format` (a LoadedImage's "PNG", "JPEG", ...),
// or "" when fx writes no such format.
std::string extensionForFormat(const std::string& format);

}  // namespace fx::io
