/*
 * Parses a region by finding its separators first, then reading each number, then checking the
 * ranges. Misspelled text is therefore refused before any size is judged, and each refusal quotes
 * the whole text.
 */
#include "host/run/region_text.h"

#include <fmt/format.h>

#include "host/run/effect_settings.h"
#include "host/run/whole_number.h"

namespace fx::run {
namespace {

// A signed coordinate of a geometry: "+12" or "-12".
std::optional<std::int64_t> parseOffset(std::string_view text)
{
    if (text.size() < 2 || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    if (text[1] == '+' || text[1] == '-') return std::nullopt;
    return parseWhole(text);
}

}  // namespace

RegionSpec parseRegion(std::string_view text)
{
    const auto bad = [&] {
        return SettingRefused(fmt::format("--region '{}': expected WxH or WxH+X+Y, e.g. 100x50+10+20", text));
    };
    const auto cross = text.find('x');
    if (cross == std::string_view::npos) throw bad();
    // Without offsets the rectangle starts at the top left corner.
    auto signAt = text.find_first_of("+-", cross + 1);
    const bool atOrigin = signAt == std::string_view::npos;
    // Both sign positions then lie at the end, so the height takes everything after the x.
    if (atOrigin) signAt = text.size();
    // Searching past the first sign splits 100x50+10-20 into +10 and -20; 100x50+10 has no second
    // sign and is refused.
    const auto secondSign = atOrigin ? text.size() : text.find_first_of("+-", signAt + 1);
    if (secondSign == std::string_view::npos) throw bad();

    const auto width = parseWhole(text.substr(0, cross));
    const auto height = parseWhole(text.substr(cross + 1, signAt - cross - 1));
    const auto x = atOrigin ? std::optional<std::int64_t>(0) : parseOffset(text.substr(signAt, secondSign - signAt));
    const auto y = atOrigin ? std::optional<std::int64_t>(0) : parseOffset(text.substr(secondSign));
    if (!width || !height || !x || !y) throw bad();
    // A width of -5 parses and is refused here, but a negative height fails earlier, its sign
    // being taken for an offset's.
    if (*width < 1 || *height < 1)
        throw SettingRefused(fmt::format("--region '{}': the width and height must be at least 1", text));
    // Far beyond any image side; keeps the clipping arithmetic in range.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    // parseWhole saturates, so a number too long for 64 bits also ends up here.
    if (*width > kLimit || *height > kLimit || *x > kLimit || *x < -kLimit || *y > kLimit || *y < -kLimit)
        throw SettingRefused(fmt::format("--region '{}': the numbers are too large", text));
    return {*width, *height, *x, *y};
}

}  // namespace fx::run
