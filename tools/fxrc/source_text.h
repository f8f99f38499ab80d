// Reading the text sources: whole files, lines, words and numbers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fxrc {

// The file's bytes; throws Error naming `shownAs` when it cannot be read.
std::string readFile(const std::filesystem::path& path, const std::string& shownAs);

struct SourceLine {
    int number;             // 1-based
    std::string_view text;  // without the line break (and a trailing CR)
};
std::vector<SourceLine> splitLines(std::string_view text);

std::string_view trim(std::string_view s);
std::string upper(std::string_view s);

// Words separated by blanks; a double-quoted word keeps its blanks and may
// hold \" and \\. The quotes stay on the word so callers can tell a text
// from a bare word. Text from `comment` on (outside quotes) is dropped.
// nullopt when a quote is left open.
std::optional<std::vector<std::string>> splitWords(std::string_view line, char comment);

// The text of a quoted word ("a \"b\"" -> a "b"); nullopt when `word` is not quoted.
std::optional<std::string> unquote(std::string_view word);

// Whole-word integers, decimal or 0x hexadecimal, optionally signed.
std::optional<std::int64_t> parseInteger(std::string_view s);

}  // namespace fxrc
