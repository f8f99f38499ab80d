// A file as a libvips source that is read, never mapped, and may be shown
// to the loader spliced: pieces of the file, and bytes of fx's own between
// them.
#pragma once

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fx::io {

// Bytes the loader is given: `text` when it is not empty, else `length`
// bytes of the file from `offset` (kToEnd: to the end of the file).
struct SourcePiece {
    std::string text;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
inline constexpr std::uint64_t kToEnd = ~std::uint64_t{0};

// `path` opened for reading as a source libvips reads through read() and
// cannot map: a loader that would map the file (binary PNM) decodes it in
// strips instead, so the file's pages do not stay resident beside the
// decoded image. The source owns the descriptor. Returns a null source, with
// errno set, when the file cannot be opened.
vips::VSource unmappedSource(const std::filesystem::path& path);

// The same, the loader seeing `pieces` one after the other instead of the
// file as it is: a PNM header rewritten without its comments, a PNG without
// the chunks fx drops.
vips::VSource splicedSource(const std::filesystem::path& path, std::vector<SourcePiece> pieces);

}  // namespace fx::io
