// One image through one effect, in this process: read, activate, set,
// process, write.
#pragma once

#include <filesystem>
#include <vector>

#include "host/cli/apply_options.h"

namespace fx::cli {

// Returns kExitOk, or 128 + the signal that cancelled it (130 after Ctrl-C,
// 143 after SIGTERM; nothing written).
// Throws CommandError (input, output, processing) or UsageError (a setting
// the panel refuses). An input of "-" is standard input, an output of "-"
// standard output. The output is written in the format `outputExtension`
// names (".png"), else in the one its extension names (standard output: the
// input's).
int runApply(const ApplySettings& settings, const std::filesystem::path& input, const std::filesystem::path& output,
             const std::string& outputExtension = {});

// Opens the effect's panel over a one-pixel image of `format` and applies
// the settings to it, so that bad settings are refused before an image is
// read. The plug-in is loaded for the check alone. Throws as runApply does.
void checkSettings(const ApplySettings& settings, PixelFormat format);

// The same before the image's format is known: with --format auto a setting
// is refused when both formats auto may choose (grey, colour) refuse it, as
// the colour one says. A batch checks so once, before any worker starts.
// Returns the formats found to accept the settings.
std::vector<PixelFormat> checkSettingsAhead(const ApplySettings& settings);

}  // namespace fx::cli
