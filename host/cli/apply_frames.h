// fx apply over a file of several frames: one chosen frame, standard
// input's frame N ("-[N]"), or with --frames all every frame, each as a run
// of its own, written as the frames of one output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/apply_options.h"

namespace fx::cli {

// Whether `input` names standard input: "-", or "-[N]" for its frame N.
bool namesStandardInput(const std::filesystem::path& input);

// The command line with every "-[...]" before "--" moved to just after it
// (adding "--" when there is none), so that it is taken as an input and not
// as an option; the other arguments keep their order.
std::vector<std::string> withStdinFramesAsInputs(std::vector<std::string> args);

// One input to one output, as runApply, which it calls once per frame. An
// output that would replace a multi-frame input with fewer frames is
// refused (CommandError) before any run. With --frames all each frame runs
// with the same settings and seed, on a fresh load of the plug-in, and the
// results are held until all are done (within --limit-memory) and written
// as the frames of `output` with the input's delays and loop count; more
// than one frame to a format that holds one is a UsageError.
int runApplyToOutput(const ApplySettings& settings, const std::filesystem::path& input,
                     const std::filesystem::path& output, const std::string& outputExtension = {});

}  // namespace fx::cli
