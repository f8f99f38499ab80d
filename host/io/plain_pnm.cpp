#include "host/io/plain_pnm.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "host/io/error.h"
#include "host/io/pixel_conversion.h"

namespace fx::io {

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

class Scanner {
public:
    explicit Scanner(std::istream& in) : buffer_(*in.rdbuf()) {}

    int peek() { return buffer_.sgetc(); }
    void skip() { buffer_.sbumpc(); }

    // Past white space and '#' comments (to the end of their line).
    void skipBlanks()
    {
        for (int c = peek(); c != kEnd; c = peek()) {
            if (c == '#') {
                while (c != kEnd && c != '\n' && c != '\r') {
                    skip();
                    c = peek();
                }
            } else if (isSpace(c)) {
                skip();
            } else {
                return;
            }
        }
    }

    // A decimal number ending at a blank, a comment or the end, capped at
    // `cap`; nothing when the next character starts no such number.
    std::optional<std::uint32_t> number(std::uint32_t cap)
    {
        if (!isDigit(peek())) return std::nullopt;
        std::uint32_t value = 0;
        for (int c = peek(); isDigit(c); c = peek()) {
            value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), cap);
            skip();
        }
        const int next = peek();
        if (next != kEnd && !isSpace(next) && next != '#') return std::nullopt;
        return value;
    }

private:
    std::streambuf& buffer_;
};

}  // namespace

bool isPlainPnm(std::span<const unsigned char> head)
{
    return head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '3';
}

PlainPnm readPlainPnm(std::istream& in, int width, int height)
{
    Scanner scan(in);
    const int magic0 = scan.peek();
    scan.skip();
    const int kind = scan.peek();
    scan.skip();
    if (magic0 != 'P' || kind < '1' || kind > '3') throw Error("it is not a plain PNM file");

    constexpr std::uint32_t kCap = 0x7FFFFFFF;
    auto headerNumber = [&](const char* what) {
        scan.skipBlanks();
        const auto value = scan.number(kCap);
        if (!value) throw Error(fmt::format("its header gives no {}", what));
        return *value;
    };
    const std::uint32_t fileWidth = headerNumber("width");
    const std::uint32_t fileHeight = headerNumber("height");
    if (fileWidth != static_cast<std::uint32_t>(width) || fileHeight != static_cast<std::uint32_t>(height))
        throw Error("its header changed while it was read");
    std::uint32_t maxValue = 1;
    if (kind != '1') {
        maxValue = headerNumber("maximum value");
        if (maxValue < 1 || maxValue > 65535)
            throw Error(fmt::format("its maximum value {} is outside 1..65535", maxValue));
    }

    PlainPnm image;
    image.width = width;
    image.height = height;
    image.bands = kind == '3' ? 3 : 1;
    const std::size_t total =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(image.bands);
    // Reserved, not filled: pages are touched only as values arrive.
    image.samples.reserve(total);
    while (image.samples.size() < total) {
        scan.skipBlanks();
        const std::size_t done = image.samples.size();
        const int c = scan.peek();
        if (c == kEnd) throw Error(fmt::format("the file ends after {} of {} values", done, total));
        if (kind == '1') {
            // Each pixel is one digit; spaces between them are optional.
            if (c != '0' && c != '1') throw Error(fmt::format("value {} of {} is not 0 or 1", done + 1, total));
            scan.skip();
            image.samples.push_back(c == '1' ? 0 : 255);
            continue;
        }
        const auto value = scan.number(65535);
        if (!value) throw Error(fmt::format("value {} of {} is not a number", done + 1, total));
        image.samples.push_back(reduceSample(*value, maxValue));
    }
    return image;
}

}  // namespace fx::io
