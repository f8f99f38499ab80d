// The one parser of whole numbers on fx's command line. Every option takes
// them alike: one optional sign ('+' or '-') and decimal digits. A number
// too large for any type is still a number, so its range, not its spelling,
// is what a message names.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

namespace fx {

// The value of a whole number, saturated at the 64-bit bounds; nothing for
// any other text.
inline std::optional<std::int64_t> parseWhole(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    (void)end;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (ec == std::errc::result_out_of_range || magnitude > kMax)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// The value of a whole number within low..high; nothing otherwise.
template <typename T>
std::optional<T> parseWholeIn(std::string_view text, T low, T high)
{
    const auto value = parseWhole(text);
    if (!value || *value < static_cast<std::int64_t>(low) || *value > static_cast<std::int64_t>(high))
        return std::nullopt;
    return static_cast<T>(*value);
}

// Why `text` is no whole number within low..high, as the end of a message
// ("'ten' is not a whole number", "'101' is outside 0..100"); empty when it
// is one.
inline std::string wholeProblem(std::string_view text, std::int64_t low, std::int64_t high)
{
    const auto value = parseWhole(text);
    if (!value) return fmt::format("'{}' is not a whole number", text);
    if (*value < low || *value > high) return fmt::format("'{}' is outside {}..{}", text, low, high);
    return {};
}

// A whole number clamped into int: beyond it, still outside any range a
// panel's slider has.
inline std::optional<int> parseWholeClamped(std::string_view text)
{
    const auto value = parseWhole(text);
    if (!value) return std::nullopt;
    constexpr std::int64_t kLow = std::numeric_limits<int>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
    return static_cast<int>(*value < kLow ? kLow : *value > kHigh ? kHigh : *value);
}

}  // namespace fx
