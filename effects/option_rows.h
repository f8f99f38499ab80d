// The shape of an effect's rows for `fx apply`: each named option works one
// control of the plug-in's panel, as a person would. Every effect declares
// its rows in effects/NAME/NAME_options.h, from its ids header; the host
// gathers them from the list of effects the build makes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fx {

// A word an option takes and the button a person clicks for it.
struct OptionChoice {
    std::string_view value;
    std::uint16_t buttonId;
};

struct OptionRow {
    std::string_view name{};  // "level" for --level
    std::string_view help{};
    // Clicked once before any of the effect's options that name it; options
    // naming different mode buttons cannot be combined (Lock and Unlock).
    std::uint16_t modeButtonId = 0;
    std::string_view modeButtonName{};  // "Unlock": said when the button is disabled
    // A slider option moves this slider to the value; 0 for a choice option.
    // The range checked is the one in the slider's template data; these are
    // for the help text (both come from the effect's ids header), as are the
    // defaults, which a test holds against the opened panel.
    std::uint16_t sliderId = 0;
    int helpMin = 0;
    int helpMax = 0;
    int helpDefault = 0;  // the slider's position when the panel opens
    // A choice option clicks the button of the value given.
    std::span<const OptionChoice> choices{};
    std::uint16_t helpDefaultButton = 0;  // the choice checked when the panel opens

    constexpr bool isSlider() const { return sliderId != 0; }
};

// An effect's rows in the order fx applies them, whether the effect draws
// random numbers (fx then reports the seed of a run), and whether its
// _FXPROCESS stores each row of the region once, top to bottom, and reads no
// row of the result image (fx then writes each row out once a later one is
// stored; a test holds the claim against the plug-in's calls).
struct EffectRows {
    std::span<const OptionRow> rows;
    bool usesSeed = false;
    bool storesRowsInOrder = false;
};

}  // namespace fx
