/*
 * Sorts the lines of a text drawing into settings and pixel rows, then checks the rows against a
 * given size and alphabet. readArt judges nothing, so a caller that indexes pixels runs
 * checkArtRows first. Line numbers are carried along from the split, so that a later fault can
 * still name its place.
 */
#include "tools/fxrc/art_text.h"

#include "tools/fxrc/error.h"

namespace fxrc {

Art readArt(std::string_view text, std::initializer_list<std::string_view> keywords)
{
    Art art;
    for (const SourceLine& line : splitLines(text)) {
        const std::string_view t = trim(line.text);
        if (t.empty() || t.front() == ';') continue;
        const auto words = splitWords(t, ';');
        bool setting = false;
        // A line that cannot be split into words is kept as a row, and the alphabet check deals
        // with it.
        if (words && !words->empty())
            for (std::string_view k : keywords) setting = setting || (*words)[0] == k;
        if (setting)
            art.settings.push_back({line.number, *words});
        else
            art.rows.push_back({line.number, t});
    }
    return art;
}

void checkArtRows(const Art& art, const std::string& fileName, std::size_t width, std::size_t height,
                  std::string_view alphabet)
{
    for (const SourceLine& row : art.rows) {
        if (row.text.size() != width)
            throw Error(
                at(fileName, row.number,
                   "a row must be " + std::to_string(width) + " characters, not " + std::to_string(row.text.size())));
        const std::size_t bad = row.text.find_first_not_of(alphabet);
        if (bad != std::string_view::npos)
            throw Error(
                at(fileName, row.number,
                   std::string("unknown pixel '") + row.text[bad] + "' (use any of " + std::string(alphabet) + ")"));
        // The pointer difference is the row's index, so the first surplus row is reported at its
        // own line. Missing rows have no line and are counted after the loop.
        if (&row - art.rows.data() >= static_cast<std::ptrdiff_t>(height))
            throw Error(at(fileName, row.number, "more than " + std::to_string(height) + " rows"));
    }
    if (art.rows.size() != height)
        throw Error(
            at(fileName, 0, std::to_string(art.rows.size()) + " rows of art; expected " + std::to_string(height)));
}

}  // namespace fxrc
