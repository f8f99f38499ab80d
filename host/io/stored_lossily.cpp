#include "host/io/stored_lossily.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

namespace fx::io {

namespace {

std::uint32_t littleEndian32(const std::array<char, 8>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The RIFF chunks after "RIFF size WEBP": the first that holds an image
// says how it is stored ("VP8L" lossless, "VP8 " lossy, an animation frame
// by its own first chunk). Anything unreadable counts as lossy.
bool webpLossless(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::streamoff at = 12;
    for (int chunks = 0; chunks < 1000; ++chunks) {
        std::array<char, 8> header{};
        if (!file.seekg(at) || !file.read(header.data(), header.size())) return false;
        const std::string fourcc(header.data(), 4);
        if (fourcc == "VP8L") return true;
        if (fourcc == "VP8 " || fourcc == "ALPH") return false;
        if (fourcc == "ANMF") {
            // Its chunks follow its 16 bytes of placement.
            at += 8 + 16;
            continue;
        }
        const std::uint32_t size = littleEndian32(header, 4);
        at += 8 + static_cast<std::streamoff>(size) + (size & 1);
    }
    return false;
}

}  // namespace

bool storedLossily(std::string_view format, const std::filesystem::path& path)
{
    if (format == "JPEG" || format == "HEIF") return true;
    if (format == "WebP") return !webpLossless(path);
    return false;
}

}  // namespace fx::io
