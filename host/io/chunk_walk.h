// The lengths that a file's own structure claims (PNG chunks, JPEG segments,
// TIFF tag data and directories, WebP and HEIF boxes), walked against the
// file's size before any decoder sees it: a decoder reserves what a length
// claims before it finds the bytes missing, so a file of a few bytes could
// make it take a gigabyte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace fx::io {

// Reads out.size() bytes at `offset` into `out`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> out)>;

// "" when every length that the file of `fileSize` bytes in `format` ("PNG",
// "JPEG", "TIFF", "WebP", "HEIF"; others are not walked) claims fits in the
// file; otherwise what claims more, in words ("its tEXt chunk claims
// 1073741824 bytes, more than the file holds").
std::string oversizedClaim(std::string_view format, std::uint64_t fileSize, const ReadAt& read);

// The same for a file on disk (read with pread, a few bytes per chunk).
std::string oversizedClaim(std::string_view format, const std::filesystem::path& path);

}  // namespace fx::io
