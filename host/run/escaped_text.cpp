/*
 * Copies text byte by byte, writing control bytes as visible escapes; backslashes and bytes from
 * 0x80 up pass unchanged, so UTF-8 text survives.
 */
#include "host/run/escaped_text.h"

#include <fmt/format.h>

namespace fx::run {

std::string escaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Where plain char is signed, bytes above 0x7F would otherwise compare below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            result += c;
            continue;
        }
        switch (c) {
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        default: result += fmt::format("\\x{:02x}", byte); break;
        }
    }
    return result;
}

}  // namespace fx::run
