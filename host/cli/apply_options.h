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

#include "host/cli/file_options.h"
#include "host/core/image_host.h"
#include "host/io/image_file.h"
#include "host/run/effect_run.h"
#include "host/run/effect_settings.h"

namespace fx::cli {

using run::NamedSetting;
using run::PanelAction;
// --region WxH+X+Y (or WxH, at 0,0) as given.
using run::RegionSpec;

// The effect's own settings (named options, --click and --slider in
// command-line order, --background) with those of the run around it.
struct ApplySettings : run::EffectSettings {
    std::string effect;
    io::RequestedFormat format = io::RequestedFormat::Auto;
    std::optional<RegionSpec> region;
    std::string regionText;
    std::optional<std::int32_t> seed;
    bool strip = false;
    bool progress = false;
    bool quiet = false;
    FileSettings files;  // how the images are read and written
};

// Throw UsageError naming the option on a malformed value.
RegionSpec parseRegion(std::string_view text);
std::array<std::uint8_t, 3> parseBackground(std::string_view text);
PanelAction parseClick(std::string_view text);
PanelAction parseSlider(std::string_view text);

// The effect's name for the option table: the name given, or a plug-in
// file's stem ("threshold" for lib/fx/threshold.so).
std::string effectKey(const std::string& effect);

}  // namespace fx::cli
