/*
 * Recognises PNM and PFM data by its first two bytes and parses the text header into a PnmHeader.
 * PnmScanner takes characters straight from the stream's buffer and counts those it consumes, so
 * its count after the last field is the offset of the pixels. readPnmHeader skips blanks before
 * each field and reads them in the order the format fixes: kind, width, height, then a scale or a
 * maximum value where the kind has one.
 */
#include "host/io/pnm_header.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/io/error.h"

namespace fx::io {

namespace {

// Lies outside the values sgetc gives for bytes, so a 0xFF byte is not taken for the end.
constexpr int kEnd = std::char_traits<char>::eof();

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool endsField(int c)
{
    return c == kEnd || isSpace(c) || c == '#';
}

}  // namespace

bool isPnm(std::span<const unsigned char> head)
{
    return head.size() >= 2 && head[0] == 'P' && ((head[1] >= '1' && head[1] <= '6') || isPfm(head));
}

bool isPfm(std::span<const unsigned char> head)
{
    return head.size() >= 2 && head[0] == 'P' && (head[1] == 'f' || head[1] == 'F');
}

void PnmScanner::skip()
{
    if (buffer_.sbumpc() != kEnd) ++position_;
}

bool PnmScanner::skipBlanks()
{
    bool comment = false;
    for (int c = peek(); c != kEnd; c = peek()) {
        if (c == '#') {
            comment = true;
            while (c != kEnd && c != '\n' && c != '\r') {
                skip();
                c = peek();
            }
        } else if (isSpace(c)) {
            skip();
        } else {
            break;
        }
    }
    return comment;
}

std::optional<std::uint32_t> PnmScanner::number(std::uint32_t cap)
{
    if (!isDigit(peek())) return std::nullopt;
    std::uint64_t value = 0;
    for (int c = peek(); isDigit(c); c = peek()) {
        // Capping at each digit keeps the product within 64 bits however many digits come: with a
        // cap of 65536, 70000 goes 7, 70, 700, 7000, 65536, and further digits leave it there.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), cap);
        skip();
    }
    // "12a" gives nothing, though its digits have been consumed by then.
    if (!endsField(peek())) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string PnmScanner::word(std::size_t longest)
{
    std::string text;
    for (int c = peek(); !endsField(c) && text.size() < longest; c = peek()) {
        text.push_back(static_cast<char>(c));
        skip();
    }
    return text;
}

std::uint64_t PnmHeader::pixelBytes() const
{
    // A P4 row packs eight pixels to a byte: 10 pixels take (10 + 7) / 8 = 2 bytes.
    if (kind == '4') return (std::uint64_t{width} + 7) / 8 * height;
    const std::uint64_t sampleBytes = kind == 'f' || kind == 'F' ? 4 : maxValue > 255 ? 2 : 1;
    return std::uint64_t{width} * height * static_cast<std::uint64_t>(bands()) * sampleBytes;
}

std::string PnmHeader::plainText() const
{
    std::string text = fmt::format("P{}\n{} {}\n", kind, width, height);
    if (kind == 'f' || kind == 'F') return text + scale + "\n";
    if (kind != '1' && kind != '4') text += fmt::format("{}\n", maxValue);
    return text;
}

PnmHeader readPnmHeader(PnmScanner& scan)
{
    PnmHeader header;
    const int magic = scan.peek();
    scan.skip();
    const int kind = scan.peek();
    scan.skip();
    if (magic != 'P' || !((kind >= '1' && kind <= '6') || kind == 'f' || kind == 'F'))
        throw Error("it is not a PNM file");
    header.kind = static_cast<char>(kind);

    // A size a C int holds: libvips keeps it in one, where a larger number
    // would wrap (a width of 2^32 + 1 would read as 1).
    constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;
    // skipBlanks stands first in the ||, or a comment already seen would keep it from being
    // called.
    auto field = [&] { header.hasComment = scan.skipBlanks() || header.hasComment; };
    auto side = [&] {
        field();
        // The cap is one above the largest side, so a larger number stays recognisable as too
        // large.
        const auto value = scan.number(kLargestSide + 1);
        if (!value || *value == 0 || *value > kLargestSide) throw Error("its header gives no size");
        return *value;
    };
    header.width = side();
    header.height = side();
    const bool pfm = kind == 'f' || kind == 'F';
    if (pfm) {
        field();
        header.scale = scan.word(64);
        // word stops at 64 characters, so a longer scale shows by a next character that ends no
        // field.
        if (header.scale.empty() || !endsField(scan.peek())) throw Error("its header gives no scale");
    } else if (kind != '1' && kind != '4') {
        field();
        const auto value = scan.number(65536);
        if (!value) throw Error("its header gives no maximum value");
        if (*value < 1 || *value > 65535) throw Error(fmt::format("its maximum value {} is outside 1..65535", *value));
        header.maxValue = *value;
    }
    if (header.binary()) {
        // One white space character ends the header; a comment there ends
        // with its line.
        if (scan.peek() == '#') {
            header.hasComment = true;
            while (scan.peek() != kEnd && scan.peek() != '\n' && scan.peek() != '\r') scan.skip();
        }
        // Takes one character and no more: a pixel byte may itself look like white space, and
        // skipping it would shift the data.
        scan.skip();
    }
    header.dataOffset = scan.position();
    return header;
}

PnmHeader readPnmHeader(std::istream& in)
{
    PnmScanner scan(in);
    return readPnmHeader(scan);
}

}  // namespace fx::io
