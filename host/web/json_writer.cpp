/*
 * Appends JSON to a single string as the calls arrive. Keys and values first go through
 * separate(), which decides on the comma from hasItems_, one flag per open container, and
 * afterKey_. The caller must match each begin with its end and put a key before each value in an
 * object, as neither is checked.
 */
#include "host/web/json_writer.h"

#include <array>

#include <fmt/format.h>

namespace fx::web {
namespace {

// Code page 1252's characters 0x80 to 0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Three bytes are the longest form needed, as the callers stay at or below 0xFFFD: 0x20AC becomes
// E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Reads one character per byte, so text that is already UTF-8 would be encoded twice.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    // char may be signed; without the cast, bytes from 0x80 up would be negative and match the
    // wrong range.
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += fmt::format("\\u{:04x}", c);
            } else if (c >= 0x80 && c < 0xA0) {
                const char16_t mapped = kCp1252High[c - 0x80];
                // Bytes without a character, such as 0x81, become the replacement character.
                appendUtf8(out, mapped != 0 ? mapped : 0xFFFD);
            } else {
                // Below 0x80 ASCII; from 0xA0 the code page is Latin-1.
                appendUtf8(out, c);
            }
        }
    }
    return out + "\"";
}

// For {"a":1,"b":2}, key a finds the flag false and sets it, 1 only clears afterKey_, and key b
// finds the flag true and writes the comma. At the top level there is no flag and no comma.
void JsonWriter::separate()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back()) out_ += ',';
        hasItems_.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    out_ += '{';
    // Pushed after separate(), so that the comma before the brace is judged by the outer
    // container.
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    out_ += '}';
    // The outer container was marked as filled at the begin, so nothing more is noted here.
    hasItems_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    out_ += '[';
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    out_ += ']';
    hasItems_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    out_ += jsonString(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    out_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number)
{
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json)
{
    // The text is inserted unchecked, so it must be exactly one complete value.
    separate();
    out_ += json;
    return *this;
}

}  // namespace fx::web
