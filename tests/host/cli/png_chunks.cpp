/*
 * Builds PNG chunks in memory: the length counts the data alone, while the CRC covers type and
 * data.
 */
#include "tests/host/cli/png_chunks.h"

namespace fxtest {

namespace {

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        // 0u - 1u is all ones and 0u - 0u is zero, so the polynomial goes in only when the low bit
        // is set.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    putBigEndian(chunk, crc32(type + data));
    return chunk;
}

}  // namespace fxtest
