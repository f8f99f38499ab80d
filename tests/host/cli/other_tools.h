// Other image tools run from a test (ImageMagick's convert, the vips
// command), as a second opinion on what a file holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {

// Runs a program found on PATH with `args`, its output discarded; its exit
// status, or -1 when it could not be started.
int runTool(const std::vector<std::string>& args);

// The same for a program named by its path, with the largest resident set
// it reached, in KiB.
int runMeasured(const std::vector<std::string>& args, long& peakKiB);

// What such a program writes on stdout; throws when it fails.
std::string toolOutput(const std::vector<std::string>& args);

// The picture in `path` as ImageMagick reads it (with `options` after the
// file name, such as -auto-orient), as 8-bit RGB by ImageMagick's own
// rounding of deeper samples.
Pixels magickRgb(const std::filesystem::path& path, const std::vector<std::string>& options = {});

// `pixels` as RGB: grey copied to the three channels, alpha dropped.
Pixels asRgb(const Pixels& pixels);

}  // namespace fxtest
