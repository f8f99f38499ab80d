// fx apply over many images, a few at a time in worker processes that take
// image after image; each image runs on a fresh load of the plug-in, so no
// module globals carry from one to the next.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/apply_options.h"
#include "host/cli/batch_options.h"

namespace fx::cli {

// The options of a worker's job besides its input and output: the same
// settings, the seed fixed, --quiet when given.
std::vector<std::string> workerOptions(const ApplySettings& settings, std::int32_t seed);

// Runs every input into outDir under its own file name (with the extension
// of --output-format), `jobs` workers at a time, printing one line per
// image in input order: "ok" or "skipped" on stdout, failures on stderr.
// Returns kExitOk, kExitError when any image failed (the others still
// finish) or 128 + the signal that stopped it (130 after Ctrl-C, 143 after
// SIGTERM), passed on to the workers; the images it stopped while they ran
// are named. Without --seed each image draws its own, said with its lines.
// Makes a missing output folder. Throws UsageError for two inputs that
// would write the same output, CommandError for an output folder that
// cannot be made or written.
int runBatch(const ApplySettings& settings, const std::vector<std::filesystem::path>& inputs,
             const std::filesystem::path& outDir, unsigned jobs, const BatchSettings& batch);

}  // namespace fx::cli
