/*
 * Maps between requested formats, their words and pixel formats by scanning kRows from the top.
 * Parsing reports an unknown word as no value, while the other lookups dereference what they find
 * and so need a row for each enum value. A new format therefore has to go into kRows as well as
 * into its enum.
 */
#include "host/io/requested_format.h"

#include <algorithm>
#include <array>

namespace fx::io {
namespace {

struct FormatRow {
    RequestedFormat requested;
    std::string_view word;
    std::optional<PixelFormat> format;  // none for Auto: the input decides
    std::string_view kind;
};

constexpr std::array kRows{
    FormatRow{RequestedFormat::Auto, "auto", std::nullopt, {}},
    FormatRow{RequestedFormat::Rgb, "rgb", PixelFormat::Rgb, "24-bit colour"},
    FormatRow{RequestedFormat::Rgb555, "rgb555", PixelFormat::Rgb555, "15-bit colour"},
    FormatRow{RequestedFormat::Grey, "grey", PixelFormat::Grey, "grey"},
};

const FormatRow& rowOf(RequestedFormat requested)
{
    return *std::find_if(kRows.begin(), kRows.end(), [&](const FormatRow& r) { return r.requested == requested; });
}

}  // namespace

std::optional<RequestedFormat> parseRequestedFormat(std::string_view word)
{
    // Both spellings, as other image tools take them.
    if (word == "gray") return RequestedFormat::Grey;
    const auto row = std::find_if(kRows.begin(), kRows.end(), [&](const FormatRow& r) { return r.word == word; });
    if (row == kRows.end()) return std::nullopt;
    return row->requested;
}

std::string_view formatWord(RequestedFormat requested)
{
    return rowOf(requested).word;
}

std::vector<std::string> formatWords()
{
    std::vector<std::string> words;
    for (const auto& row : kRows) words.emplace_back(row.word);
    return words;
}

PixelFormat formatFor(RequestedFormat requested, int colourBands)
{
    // A fixed format wins whatever the number of bands; Auto has none and falls through to the
    // count.
    if (const auto format = rowOf(requested).format) return *format;
    return colourBands == 1 ? PixelFormat::Grey : PixelFormat::Rgb;
}

std::string_view kindOf(PixelFormat format)
{
    // An empty optional never equals a format, so the Auto row, whose kind is empty, cannot match.
    const auto row = std::find_if(kRows.begin(), kRows.end(), [&](const FormatRow& r) { return r.format == format; });
    return row->kind;
}

}  // namespace fx::io
