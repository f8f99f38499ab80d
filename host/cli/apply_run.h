// One image through one effect, in this process: read, activate, set,
// process, write.
#pragma once

#include <filesystem>

#include "host/cli/apply_options.h"

namespace fx::cli {

// Returns kExitOk, or kExitCancelled after Ctrl-C (nothing written).
// Throws CommandError (input, output, processing) or UsageError (a setting
// the panel refuses).
int runApply(const ApplySettings& settings, const std::filesystem::path& input, const std::filesystem::path& output);

// Opens the effect's panel over a one-pixel image of the requested format and
// applies the settings to it, so that a batch refuses bad settings once,
// before any worker starts. Throws as runApply does.
void checkSettings(const ApplySettings& settings);

}  // namespace fx::cli
