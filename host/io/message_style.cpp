/*
 * Rewrites a message in two stages: library wording is cut out of the text, then an opening
 * "cannot read" or "cannot write" is recast with the path in front. styledMessage runs both
 * stages; plainLibraryWording is the first one alone. The helpers edit a single string in place,
 * one after another, so each sees what those before it left. Text that matches none of the
 * patterns passes through unchanged.
 */
#include "host/io/message_style.h"

#include <algorithm>
#include <cctype>

namespace fx::io {
namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isLower(std::string_view word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A libvips class or function name, or a loader's or saver's: "VipsForeignLoadPng",
// "vips_image_new_from_memory", "tiff2vips", "vips2jpeg", "gifload", "heifsave_target".
bool isLibraryName(std::string_view word)
{
    if (word.starts_with("Vips") || word.starts_with("vips_") || word.starts_with("vips2")) return true;
    // The part before "2vips" must be non-empty lower case: "tiff2vips" counts, "2vips" alone does
    // not.
    if (word.ends_with("2vips")) return isLower(word.substr(0, word.size() - 5));
    const auto base = word.substr(0, word.find('_'));
    // The part before the first underscore is judged, so "heifsave_target" is tested as
    // "heifsave". The length test keeps the bare words "load" and "save".
    return (base.ends_with("load") || base.ends_with("save")) && base.size() > 4 && isLower(base);
}

void eraseAll(std::string& text, std::string_view what)
{
    // `what` must not be empty, or find would match at the same place forever.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// The ImageMagick loader names the file and its source line:
// "improper image header `in.bmp' @ error/bmp.c/ReadBMPImage/637".
void dropFileAndSourceReferences(std::string& text)
{
    for (auto quote = text.find(" `"); quote != std::string::npos; quote = text.find(" `", quote)) {
        const auto at = text.find("' @ ", quote);
        if (at == std::string::npos) return;
        const auto where = at + 4;
        // A backquote whose "' @ " leads to neither of these is left alone. The search then has to
        // step past it, or it would find the same one again without end.
        if (text.compare(where, 6, "error/") != 0 && text.compare(where, 8, "warning/") != 0) {
            quote += 2;
            continue;
        }
        // The cut stops before a closing bracket, so "(bad header `a.bmp' @ error/bmp.c/X/1)"
        // becomes "(bad header)".
        const auto end = std::min(text.find(')', where), text.size());
        text.erase(quote, end - quote);
    }
}

// "VipsForeignLoadPng: " and the like before a message.
void dropLibraryNames(std::string& text)
{
    std::size_t from = 0;
    for (auto colon = text.find(": ", from); colon != std::string::npos; colon = text.find(": ", from)) {
        std::size_t begin = colon;
        while (begin > 0 && isWordChar(text[begin - 1])) --begin;
        // A name directly after a slash or other punctuation is not at a word start and stays.
        const bool atWordStart = begin == 0 || text[begin - 1] == ' ' || text[begin - 1] == '(';
        if (atWordStart && begin < colon && isLibraryName(std::string_view(text).substr(begin, colon - begin))) {
            text.erase(begin, colon + 2 - begin);
            // Searching again from the cut catches a second name right behind the first:
            // "VipsForeignLoadPng: gifload: bad" becomes "bad".
            from = begin;
        } else {
            from = colon + 1;
        }
    }
}

// An image whose data falls short of its size.
void plainShortMemory(std::string& text)
{
    constexpr std::string_view kStart = "memory area too small --- should be ";
    constexpr std::string_view kMiddle = " bytes, you passed ";
    const auto at = text.find(kStart);
    if (at == std::string::npos) return;
    const auto needStart = at + kStart.size();
    const auto middle = text.find(kMiddle, needStart);
    if (middle == std::string::npos) return;
    const auto givenStart = middle + kMiddle.size();
    auto givenEnd = givenStart;
    while (givenEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[givenEnd])) != 0) ++givenEnd;
    // With "should be 300 bytes, you passed 200" the result ends in "(300 bytes, 200 given)";
    // whatever follows the last digit is kept.
    const std::string need = text.substr(needStart, middle - needStart);
    const std::string given = text.substr(givenStart, givenEnd - givenStart);
    text.replace(at, givenEnd - at,
                 "the pixel data is shorter than the image's size needs (" + need + " bytes, " + given + " given)");
}

}  // namespace

std::string plainLibraryWording(std::string_view text)
{
    std::string plain(text);
    dropFileAndSourceReferences(plain);
    for (std::string_view loader : {"magick2vips: ", "vips2magick: "}) eraseAll(plain, loader);
    for (std::string_view level : {"libMagick error: ", "libMagick warning: "}) eraseAll(plain, level);
    dropLibraryNames(plain);
    plainShortMemory(plain);
    return plain;
}

std::string styledMessage(std::string_view message)
{
    // This must come before the test for a capital below: a leading "VipsForeignLoadPng: " would
    // otherwise pass for a system reason.
    const std::string plain = plainLibraryWording(message);
    for (const std::string_view verb : {"read", "write"}) {
        const std::string start = "cannot " + std::string(verb) + " '";
        if (!plain.starts_with(start)) continue;
        // The first "': " after the opening ends the path; without one the message is returned as
        // cleaned.
        const auto pathEnd = plain.find("': ", start.size());
        if (pathEnd == std::string::npos) break;
        const std::string path = plain.substr(start.size(), pathEnd - start.size());
        const std::string what = plain.substr(pathEnd + 3);
        if (!what.empty() && std::isupper(static_cast<unsigned char>(what.front())) != 0)
            return "'" + path + "': cannot " + std::string(verb) + " (" + what + ")";
        return "'" + path + "': " + what;
    }
    return plain;
}

}  // namespace fx::io
