// Helpers shared by the fxrc tests: fixture paths and little-endian reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fxrc_test {

// The build has to define FX_SOURCE_DIR, and FXRC_FIXTURES for the function below, as path
// strings.
inline std::filesystem::path sourceDir()
{
    return FX_SOURCE_DIR;
}
inline std::filesystem::path fixtures()
{
    return FXRC_FIXTURES;
}

// Binary mode keeps CR bytes as they are. A file that cannot be opened gives an empty string and
// no error.
inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// at() makes a read past the end throw, so a short buffer fails the test.
inline unsigned u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8);
}
inline std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>(u16(b, at));
}
inline std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// Palette index of pixel (x, y), top-left origin, of a 4-bit bottom-up DIB.
inline int dibPixel4(const std::vector<std::uint8_t>& dib, int x, int y)
{
    const int width = static_cast<int>(u32(dib, 4)), height = static_cast<int>(u32(dib, 8));
    // Rows fill whole 32-bit units: 48 pixels are 192 bits, (192 + 31) / 32 = 6 units, 24 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
    const std::size_t bits = 40 + 16 * 4;
    const std::uint8_t byte =
        dib.at(bits + static_cast<std::size_t>(height - 1 - y) * rowBytes + static_cast<std::size_t>(x / 2));
    // The left pixel of each pair is in the high four bits.
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

}  // namespace fxrc_test
