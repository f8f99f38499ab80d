// A batch's worker process: fx started by `fx apply --out-dir` that takes
// image after image from the batch, so that fx starts once per worker
// rather than once per image.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/cli/process_title.h"

namespace fx::cli {

// fx's own handling of a command line ("fx", "apply", ...): its exit status,
// everything it says on stdout and stderr.
using CommandLineRun = std::function<int(const std::vector<std::string>& args)>;

// Whether this process is a batch's worker: its environment names its
// channel to the batch.
bool startedAsBatchWorker();

// Runs the jobs the batch sends on that channel one after the other through
// `run`, each shown as the process's title, until the batch closes the
// channel or a signal stops the worker. Returns the worker's exit status:
// kExitOk, or 128 + the signal that stopped it. Throws CommandError when
// the environment names no channel or the channel fails.
int serveBatchJobs(ProcessTitle& title, const CommandLineRun& run);

}  // namespace fx::cli
