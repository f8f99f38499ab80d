// A PNM file's header (P1 to P6, and PFM's Pf and PF), read by fx for every
// variant: libvips misreads comments in a row (a size after two comment
// lines reads as 1 x 1) and takes any maximum value.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>

namespace fx::io {

// Whether a file's first bytes start a PNM that this header reads.
bool isPnm(std::span<const unsigned char> head);

// Whether the first bytes start a PFM (float PNM, "Pf" grey or "PF" colour).
bool isPfm(std::span<const unsigned char> head);

// Whitespace and '#' comments, numbers and fields over a stream, counting
// the bytes it has gone past.
class PnmScanner {
public:
    explicit PnmScanner(std::istream& in) : buffer_(*in.rdbuf()) {}

    int peek() { return buffer_.sgetc(); }
    void skip();
    std::uint64_t position() const { return position_; }

    // Past white space and '#' comments (to the end of their line); true
    // when it went past a comment.
    bool skipBlanks();

    // A decimal number ending at a blank, a comment or the end, capped at
    // `cap`; nothing when the next character starts no such number.
    std::optional<std::uint32_t> number(std::uint32_t cap);

    // Characters up to a blank, a comment or the end (at most `longest`).
    std::string word(std::size_t longest);

private:
    std::streambuf& buffer_;
    std::uint64_t position_ = 0;
};

struct PnmHeader {
    char kind = 0;  // '1'..'6', 'f' or 'F'
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxValue = 1;    // 1..65535; 1 for P1 and P4, none for PFM
    std::string scale;             // a PFM's scale as written
    std::uint64_t dataOffset = 0;  // where the pixels begin
    bool hasComment = false;

    // P4 to P6 and PFM: pixels as bytes after the header.
    bool binary() const { return (kind >= '4' && kind <= '6') || pfm(); }
    bool pfm() const { return kind == 'f' || kind == 'F'; }
    // The colour bands of its pixels.
    int bands() const { return kind == '3' || kind == '6' || kind == 'F' ? 3 : 1; }
    // The bytes a binary file's pixels take, rows of P4 padded to a byte.
    std::uint64_t pixelBytes() const;
    // The header as libvips reads it right: one field a line, no comment.
    std::string plainText() const;
};

// Reads the header from the start of `scan`, leaving it where the pixels
// begin: past the single white space (or comment) after the last field of
// a binary file, past the last field of a plain one. Comments may stand
// wherever white space may. Throws Error whose text says what is wrong
// ("its header gives no size", "its maximum value 0 is outside
// 1..65535"); the caller names the file.
PnmHeader readPnmHeader(PnmScanner& scan);
PnmHeader readPnmHeader(std::istream& in);

}  // namespace fx::io
