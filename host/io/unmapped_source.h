// A file as a libvips source that is read, never mapped.
#pragma once

#include <vips/vips8>

#include <filesystem>

namespace fx::io {

// `path` opened for reading as a source libvips reads through read() and
// cannot map: a loader that would map the file (binary PNM) decodes it in
// strips instead, so the file's pages do not stay resident beside the
// decoded image. The source owns the descriptor. Returns a null source, with
// errno set, when the file cannot be opened.
vips::VSource unmappedSource(const std::filesystem::path& path);

}  // namespace fx::io
