/*
 * Cleans a message by running it through a table of regex replacements, then splits it at the
 * quoted path to put the path first; text without that frame returns with only the cleanup
 * applied.
 */
#include "host/io/message_style.h"

#include <array>
#include <cctype>
#include <regex>
#include <utility>

namespace fx::io {
namespace {

struct Rewrite {
    std::regex pattern;
    // Uses regex_replace syntax, so $1 and $2 insert the pattern's capture groups.
    const char* replacement;
};

const std::array<Rewrite, 4>& rewrites()
{
    // Order matters: the general class-name pattern, run before the magick2vips one, would take
    // just that prefix and leave "libMagick error: " behind. Being static, the patterns are
    // compiled once, on first use.
    static const std::array<Rewrite, 4> table{{
        // The ImageMagick loader: "magick2vips: libMagick error: improper
        // image header `in.bmp' @ error/bmp.c/ReadBMPImage/637".
        {std::regex(R"(\s*`[^`']*'\s*@\s*(error|warning)/\S*?(?=\)|$))"), ""},
        {std::regex(R"((magick2vips|vips2magick): (libMagick (error|warning): )?)"), ""},
        // Names of libvips's classes and functions before their message.
        {std::regex(R"(\b(Vips[A-Za-z]*|vips_[a-z_]+|[a-z]+2vips|vips2[a-z]+|[a-z]+(load|save)(_[a-z]+)?): )"), ""},
        // An image whose data falls short of its size.
        {std::regex(R"(memory area too small --- should be (\d+) bytes, you passed (\d+))"),
         "the pixel data is shorter than the image's size needs ($1 bytes, $2 given)"},
    }};
    return table;
}

}  // namespace

std::string plainLibraryWording(std::string_view text)
{
    std::string plain(text);
    for (const auto& rewrite : rewrites()) plain = std::regex_replace(plain, rewrite.pattern, rewrite.replacement);
    return plain;
}

std::string styledMessage(std::string_view message)
{
    const std::string plain = plainLibraryWording(message);
    for (const std::string_view verb : {"read", "write"}) {
        const std::string start = "cannot " + std::string(verb) + " '";
        if (!plain.starts_with(start)) continue;
        const auto pathEnd = plain.find("': ", start.size());
        if (pathEnd == std::string::npos) break;
        const std::string path = plain.substr(start.size(), pathEnd - start.size());
        const std::string what = plain.substr(pathEnd + 3);
        // "cannot read 'a.png': Input/output error" becomes "'a.png': cannot read (Input/output
        // error)", keeping the verb that the reason lacks; "no such file" starts in lower case and
        // simply follows the path.
        if (!what.empty() && std::isupper(static_cast<unsigned char>(what.front())) != 0)
            return "'" + path + "': cannot " + std::string(verb) + " (" + what + ")";
        return "'" + path + "': " + what;
    }
    return plain;
}

}  // namespace fx::io
