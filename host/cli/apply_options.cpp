#include "host/cli/apply_options.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/run/whole_number.h"

namespace fx::cli {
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
        return UsageError(fmt::format("--region '{}': expected WxH or WxH+X+Y, e.g. 100x50+10+20", text));
    };
    const auto cross = text.find('x');
    if (cross == std::string_view::npos) throw bad();
    // Without offsets the rectangle starts at the top left corner.
    auto signAt = text.find_first_of("+-", cross + 1);
    const bool atOrigin = signAt == std::string_view::npos;
    if (atOrigin) signAt = text.size();
    const auto secondSign = atOrigin ? text.size() : text.find_first_of("+-", signAt + 1);
    if (secondSign == std::string_view::npos) throw bad();

    const auto width = parseWhole(text.substr(0, cross));
    const auto height = parseWhole(text.substr(cross + 1, signAt - cross - 1));
    const auto x = atOrigin ? std::optional<std::int64_t>(0) : parseOffset(text.substr(signAt, secondSign - signAt));
    const auto y = atOrigin ? std::optional<std::int64_t>(0) : parseOffset(text.substr(secondSign));
    if (!width || !height || !x || !y) throw bad();
    if (*width < 1 || *height < 1)
        throw UsageError(fmt::format("--region '{}': the width and height must be at least 1", text));
    // Far beyond any image side; keeps the clipping arithmetic in range.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    if (*width > kLimit || *height > kLimit || *x > kLimit || *x < -kLimit || *y > kLimit || *y < -kLimit)
        throw UsageError(fmt::format("--region '{}': the numbers are too large", text));
    return {*width, *height, *x, *y};
}

std::array<std::uint8_t, 3> parseBackground(std::string_view text)
{
    std::array<std::uint8_t, 3> colour{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        const bool last = i == 2;
        if (last != (comma == std::string_view::npos))
            throw UsageError(fmt::format("--background '{}': expected R,G,B, three values 0..255", text));
        const auto part = last ? rest : rest.substr(0, comma);
        const auto value = parseWholeIn<int>(part, 0, 255);
        if (!value)
            throw UsageError(fmt::format("--background '{}': expected R,G,B, three values 0..255 ({})", text,
                                         wholeProblem(part, 0, 255)));
        colour[i] = static_cast<std::uint8_t>(*value);
        if (!last) rest.remove_prefix(comma + 1);
    }
    return colour;
}

namespace {

std::uint16_t controlId(std::string_view text, std::string_view what)
{
    const auto id = parseWholeIn<std::uint16_t>(text, 0, 65535);
    if (!id) throw UsageError(fmt::format("{}: control id {}", what, wholeProblem(text, 0, 65535)));
    return *id;
}

}  // namespace

PanelAction parseClick(std::string_view text)
{
    const auto what = fmt::format("--click {}", text);
    return {PanelAction::Kind::Click, controlId(text, what), 0, {}, what};
}

PanelAction parseSlider(std::string_view text)
{
    const auto what = fmt::format("--slider {}", text);
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        throw UsageError(fmt::format("--slider '{}': expected ID=VALUE, e.g. 11301=50", text));
    const auto valueText = text.substr(equals + 1);
    const auto value = parseWholeClamped(valueText);
    const std::uint16_t id = controlId(text.substr(0, equals), what);
    if (!value) throw UsageError(fmt::format("{}: '{}' is not a whole number", what, valueText));
    return {PanelAction::Kind::Slider, id, *value, std::string(valueText), what};
}

std::string effectKey(const std::string& effect)
{
    return effectName(namesAFile(effect) ? std::filesystem::path(effect).stem().string() : effect);
}

}  // namespace fx::cli
