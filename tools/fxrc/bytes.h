// Little-endian byte streams, the form of every resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxrc {

using Bytes = std::vector<std::uint8_t>;

inline void put8(Bytes& out, std::uint8_t v)
{
    out.push_back(v);
}
inline void put16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFFu));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
// Resources are stored in whole paragraphs.
inline void padTo16(Bytes& out)
{
    while (out.size() % 16 != 0) out.push_back(0);
}

}  // namespace fxrc
