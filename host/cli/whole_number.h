// The one parser of whole numbers on fx's command line.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace fx::cli {

// A whole decimal number of type T: digits only, after a '-' for a signed T;
// nothing for any other text or a number outside T's range.
template <typename T>
std::optional<T> parseWhole(std::string_view text)
{
    T value{};
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (text.empty() || ec != std::errc{} || end != last) return std::nullopt;
    return value;
}

}  // namespace fx::cli
