/*
 * Collects #define names with whole-number values from a header and looks words up among them. The
 * caller owns the table and may pass it through several headers, so names add up and conflicts
 * between headers are found too.
 */
#include "tools/fxrc/symbols.h"

#include "tools/fxrc/error.h"
#include "tools/fxrc/source_text.h"

namespace fxrc {
namespace {

// Tests ASCII ranges directly, so the locale has no influence. A leading digit is refused, which
// keeps names apart from numbers.
bool isName(std::string_view s)
{
    if (s.empty() || (s.front() >= '0' && s.front() <= '9')) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The line without a trailing // comment; block comments are not supported.
std::string_view withoutComment(std::string_view line)
{
    const std::size_t slashes = line.find("//");
    return trim(slashes == std::string_view::npos ? line : line.substr(0, slashes));
}

}  // namespace

void readSymbolHeader(std::string_view text, const std::string& fileName, Symbols& symbols)
{
    for (const SourceLine& line : splitLines(text)) {
        auto fail = [&](const std::string& message) { throw Error(at(fileName, line.number, message)); };
        const std::string_view body = withoutComment(line.text);
        if (body.empty() || body == "#pragma once") continue;
        // The comment is already cut off, so exactly three words must remain; an include guard or
        // a define without a value is an error.
        const auto words = splitWords(body, '\0');
        if (!words || words->size() != 3 || (*words)[0] != "#define")
            fail("expected '#define NAME NUMBER' (only those, comments and #pragma once)");
        const std::string& name = (*words)[1];
        if (!isName(name)) fail("bad name '" + name + "'");
        const auto value = parseInteger((*words)[2]);
        if (!value) fail("the value of " + name + " must be a whole number, not '" + (*words)[2] + "'");
        // emplace leaves an existing name untouched. Repeating a definition with the same number
        // is allowed, even as 0x10 and 16.
        const auto [it, added] = symbols.emplace(name, *value);
        if (!added && it->second != *value) fail(name + " is defined again with another value");
    }
}

std::optional<std::int64_t> numberOrSymbol(std::string_view word, const Symbols& symbols)
{
    // Numbers are tried first; names from a header cannot begin with a digit, so none can hide a
    // literal.
    if (const auto n = parseInteger(word)) return n;
    const auto it = symbols.find(word);
    if (it == symbols.end()) return std::nullopt;
    return it->second;
}

}  // namespace fxrc
