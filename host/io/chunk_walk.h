// The lengths that a file's own structure claims (PNG chunks, JPEG segments,
// TIFF tag data and directories, WebP and HEIF boxes), walked against the
// file's size before any decoder sees it: a decoder reserves what a length
// claims before it finds the bytes missing, so a file of a few bytes could
// make it take a gigabyte. A JPEG's scan data is measured the same way
// against the picture its frame header claims, and a JPEG that its decoder
// takes in whole is walked to its end marker, the same walk sizing the
// coefficients the decoder then holds. The walk over a PNG's first
// chunks also finds whether it is animated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fx::io {

// Reads out.size() bytes at `offset` into `out`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> out)>;

// What a walk over a file's structure found.
struct FileStructure {
    // "" when every length that the file claims fits in it; otherwise what
    // claims more, in words ("its tEXt chunk claims 1073741824 bytes, more
    // than the file holds").
    std::string claim;
    // The 8 x 8 blocks of all components that a JPEG's decoder holds as
    // coefficients for the whole picture, when it takes in every scan
    // before the first row comes out (progressive, or sequential in several
    // scans); 0 for one it decodes row by row, or that it does not read.
    std::uint64_t jpegBufferedBlocks = 0;
};

// Walks the file of `fileSize` bytes in `format` ("PNG", "JPEG", "TIFF",
// "WebP", "HEIF"; others are not walked) once.
FileStructure walkStructure(std::string_view format, std::uint64_t fileSize, const ReadAt& read);

// The same for a file on disk (read with pread, a few bytes per chunk).
FileStructure walkStructure(std::string_view format, const std::filesystem::path& path);

// The walk's claim alone.
std::string oversizedClaim(std::string_view format, std::uint64_t fileSize, const ReadAt& read);
std::string oversizedClaim(std::string_view format, const std::filesystem::path& path);

// Bytes of a file: `length` of them from `offset`.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A PNG's compressed text chunks (zTXt, and iTXt marked compressed) that fx
// drops, whole, in file order: every one but XMP's, and of XMP's all but
// the last (the one the loader keeps). Its decoder would inflate each, up
// to 8 MB, before the first row.
std::vector<FileRange> pngDroppedTextChunks(std::uint64_t fileSize, const ReadAt& read);
std::vector<FileRange> pngDroppedTextChunks(const std::filesystem::path& path);

// The images of an animated PNG (an acTL chunk before the first IDAT): the
// frames its acTL gives, plus its default image when no fcTL comes before
// the IDAT (the default image is then no frame of the animation). 0 for a
// PNG without acTL.
std::uint64_t animatedPngFrames(std::uint64_t fileSize, const ReadAt& read);
std::uint64_t animatedPngFrames(const std::filesystem::path& path);

// Calls `walk` with the file's size and a reader over it (pread), unless the
// file cannot be opened or is empty.
void readFileAt(const std::filesystem::path& path,
                const std::function<void(std::uint64_t size, const ReadAt& read)>& walk);

}  // namespace fx::io
