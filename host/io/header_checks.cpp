/*
 * Parses a BMP's size, bit count and compression from the file's first bytes; the alpha test
 * reuses that parse.
 */
#include "host/io/header_checks.h"

namespace fx::io {

namespace {

// The caller must first make sure that head reaches at + 2 bytes, or at + 4 for le32.
std::uint32_t le16(std::span<const unsigned char> head, std::size_t at)
{
    return static_cast<std::uint32_t>(head[at] | head[at + 1] << 8);
}

std::uint32_t le32(std::span<const unsigned char> head, std::size_t at)
{
    return le16(head, at) | le16(head, at + 2) << 16;
}

}  // namespace

bool bmpHasAlpha(std::span<const unsigned char> head)
{
    const auto header = bmpHeader(head);
    return !header || header->bitCount == 32;
}

std::optional<BmpHeader> bmpHeader(std::span<const unsigned char> head)
{
    // A 14-byte file header, then the info header, whose size comes first.
    if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
    const std::uint32_t infoSize = le32(head, 14);
    BmpHeader header;
    if (infoSize == 12) {
        header.width = le16(head, 18);
        header.height = le16(head, 20);
        header.bitCount = le16(head, 24);
        return header;
    }
    // The bit count ends at byte 30, which is 14 + 16.
    if (infoSize < 16 || head.size() < 30) return std::nullopt;
    header.width = static_cast<std::int32_t>(le32(head, 18));
    const auto height = static_cast<std::int32_t>(le32(head, 22));
    // Widened before negating, since -2147483648 has no positive 32-bit counterpart; a stored -2
    // gives 2 rows.
    header.height = height < 0 ? -std::int64_t{height} : height;
    header.bitCount = le16(head, 28);
    // This field ends at 14 + 20 = 34; anything shorter leaves compression at 0.
    if (infoSize >= 20 && head.size() >= 34) header.compression = le32(head, 30);
    return header;
}

}  // namespace fx::io
