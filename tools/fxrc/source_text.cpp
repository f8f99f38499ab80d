/*
 * Loads source files and cuts them into numbered lines, words and numbers. The functions share no
 * state and build on each other's results: lines are split into words, and a word can then be
 * unquoted or parsed as an integer. Malformed words and numbers come back as nullopt, which leaves
 * the message to the caller; only readFile() throws an Error itself.
 */
#include "tools/fxrc/source_text.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "tools/fxrc/error.h"

namespace fxrc {

std::string at(const std::string& file, int line, const std::string& message)
{
    if (line <= 0) return file + ": " + message;
    return file + ":" + std::to_string(line) + ": " + message;
}

std::string readFile(const std::filesystem::path& path, const std::string& shownAs)
{
    // A source is a file of text: no device, FIFO or folder is read.
    constexpr std::uintmax_t kMaxSourceBytes = 16u << 20;
    // With ec, a failed status() does not throw. A missing file skips both checks and ends in the
    // "cannot open" error below.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw Error(shownAs + ": not a file: " + path.string());
    if (std::filesystem::exists(status) && std::filesystem::file_size(path, ec) > kMaxSourceBytes)
        throw Error(shownAs + ": too large: " + path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(shownAs + ": cannot open " + path.string());
    std::ostringstream text;
    // An empty file sets failbit on text, not on in, and so gives an empty string.
    text << in.rdbuf();
    if (in.bad()) throw Error(shownAs + ": cannot read " + path.string());
    return text.str();
}

std::vector<SourceLine> splitLines(std::string_view text)
{
    std::vector<SourceLine> lines;
    int number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    // toupper() is undefined for negative values other than EOF, and a plain char may be negative.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::vector<std::string>> splitWords(std::string_view line, char comment)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == comment) break;
        std::string word;
        bool quoted = false;
        while (i < line.size()) {
            const char d = line[i];
            if (!quoted && (d == ' ' || d == '\t' || d == comment)) break;
            if (d == '"') quoted = !quoted;
            // Copies the backslash here and the character after it below, so an escaped quote does
            // not close the text.
            if (quoted && d == '\\' && i + 1 < line.size()) {
                word += d;
                ++i;
            }
            word += line[i++];
        }
        if (quoted) return std::nullopt;
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<std::string> unquote(std::string_view word)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        char c = word[i];
        if (c == '"') return std::nullopt;  // a quote inside: two words glued together
        if (c == '\\') {
            // The escaped character must come before the closing quote, so "a\" is refused.
            if (i + 2 >= word.size()) return std::nullopt;
            c = word[++i];
            if (c != '"' && c != '\\') return std::nullopt;
        }
        text += c;
    }
    return text;
}

std::optional<std::int64_t> parseInteger(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Twelve digits, even hexadecimal ones, need at most 48 bits, so value cannot overflow. The
    // sign and the 0x are not counted.
    if (s.empty() || s.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // from_chars() stops at the first character it cannot use; without the end check 12ab would
    // pass as 12.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace fxrc
