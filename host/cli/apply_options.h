// The settings of one fx apply run, as parsed from the command line, and the
// parsers of the option values that are not plain numbers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/effect_options.h"
#include "host/cli/file_options.h"
#include "host/core/image_host.h"
#include "host/io/image_file.h"

namespace fx::cli {

// --region WxH+X+Y (or WxH, at 0,0) as given; X and Y may be negative.
struct RegionSpec {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// One named effect option with the text it was given.
struct NamedSetting {
    const EffectOption* option;
    std::string value;
};

// --click ID or --slider ID=VALUE, in command-line order.
struct PanelAction {
    enum class Kind { Click, Slider } kind;
    std::uint16_t id;
    int value = 0;          // Slider only
    std::string valueText;  // Slider only: the value as given
    std::string text;       // as given, for messages: "--slider 11301=50"
};

struct ApplySettings {
    std::string effect;
    io::RequestedFormat format = io::RequestedFormat::Auto;
    std::optional<RegionSpec> region;
    std::string regionText;
    std::array<std::uint8_t, 3> background{255, 255, 255};
    std::optional<std::int32_t> seed;
    bool strip = false;
    bool progress = false;
    bool quiet = false;
    std::vector<NamedSetting> named;  // in table order
    std::vector<PanelAction> actions;
    FileSettings files;  // how the images are read and written
};

// Throw UsageError naming the option on a malformed value.
RegionSpec parseRegion(std::string_view text);
std::array<std::uint8_t, 3> parseBackground(std::string_view text);
PanelAction parseClick(std::string_view text);
PanelAction parseSlider(std::string_view text);

// The region of the image that `spec` names, clipped to the image; throws
// CommandError naming `input` when nothing of it lies inside. No spec: the
// whole image.
Region clipRegion(const std::optional<RegionSpec>& spec, std::string_view text, int width, int height,
                  const std::filesystem::path& input);

// The effect's name for the option table: the name given, or a plug-in
// file's stem ("threshold" for lib/fx/threshold.so).
std::string effectKey(const std::string& effect);

}  // namespace fx::cli
