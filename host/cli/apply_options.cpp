/*
 * Turns the text of compound option values into the structures an effect run takes. The parsers
 * share no state and can be called in any order. Text they cannot read ends in a UsageError, so a
 * caller gets either a complete value or an exception.
 */
#include "host/cli/apply_options.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/run/region_text.h"
#include "host/run/whole_number.h"

namespace fx::cli {

RegionSpec parseRegion(std::string_view text)
{
    try {
        return run::parseRegion(text);
    } catch (const run::SettingRefused& e) {
        // The run component has its own exception for this; its text is passed on unchanged.
        throw UsageError(e.what());
    }
}

std::array<std::uint8_t, 3> parseBackground(std::string_view text)
{
    std::array<std::uint8_t, 3> colour{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        const bool last = i == 2;
        // The first two parts must end at a comma and the third must hold none: "1,2" is refused
        // at the second part, "1,2,3,4" at the third.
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
    // The option as typed opens the message if the id is refused, and otherwise stays with the
    // action.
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
    // Checked before the value's result is looked at, so when both are bad the message is about
    // the id.
    const std::uint16_t id = controlId(text.substr(0, equals), what);
    if (!value) throw UsageError(fmt::format("{}: '{}' is not a whole number", what, valueText));
    return {PanelAction::Kind::Slider, id, *value, std::string(valueText), what};
}

std::string effectKey(const std::string& effect)
{
    // Names and file stems both pass through effectName, so either form is normalised the same
    // way.
    return effectName(namesAFile(effect) ? std::filesystem::path(effect).stem().string() : effect);
}

}  // namespace fx::cli
