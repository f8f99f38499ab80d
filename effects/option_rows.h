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
    // What the slider's read-out shows after the value ("%"), which the
    // value may then end with too ("50%"); empty for a bare number.
    std::string_view unit{};
    // A choice option clicks the button of the value given.
    std::span<const OptionChoice> choices{};
    std::uint16_t helpDefaultButton = 0;  // the choice checked when the panel opens

    constexpr bool isSlider() const { return sliderId != 0; }
};

// How an effect's _FXPROCESS stores the rows of the region, which tells fx
// when a row is final, so that it can be written out behind the plug-in
// (a test holds each claim against the plug-in's calls).
enum class RowStores {
    // Any order, reading the result back: rows are final at the end.
    Any,
    // Each row once, top to bottom, reading no row of the result: a row is
    // final once a later one is stored.
    InOrder,
    // Up to its first read of the source it may store and read the result
    // as it likes; from that read on, it stores each row once, top to
    // bottom, reading back from the result only rows not yet stored in that
    // pass, each copied at once.
    InOrderOnceSourceRead,
};

// An effect's rows in the order fx applies them, whether the effect draws
// random numbers (fx then reports the seed of a run), how it stores its
// rows, whether it moves pixels rather than recolouring them in place (fx
// then moves an image's alpha with them, by a second run of the effect,
// with the same settings and seed, over the alpha as a grey image), and
// whether its panel's defaults leave every image as it is (fx then says why
// a run changed nothing; a test holds the claim).
struct EffectRows {
    std::span<const OptionRow> rows;
    bool usesSeed = false;
    RowStores rowStores = RowStores::Any;
    bool movesPixels = false;
    bool defaultsChangeNothing = false;
};

}  // namespace fx
