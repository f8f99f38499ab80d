#include "host/cli/batch_worker.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "host/cli/apply_progress.h"
#include "host/cli/batch_jobs.h"
#include "host/cli/command.h"

namespace fx::cli {

bool startedAsBatchWorker()
{
    return std::getenv(kBatchChannelVariable) != nullptr;
}

int serveBatchJobs(ProcessTitle& title, const CommandLineRun& run)
{
    // Held over every job, so that a signal between two is not lost: a run's
    // own guard keeps what came before it.
    const InterruptGuard interrupt;
    const char* named = std::getenv(kBatchChannelVariable);
    int channel = -1;
    const char* end = named + std::strlen(named);
    if (std::from_chars(named, end, channel).ptr != end || channel < 0)
        throw CommandError(fmt::format("{}={}: no channel to a batch", kBatchChannelVariable, named));

    const auto stopped = [] { return InterruptGuard::interrupted(); };
    while (!stopped()) {
        const auto job = receiveJob(channel, stopped);
        if (!job) break;
        title.show(*job);
        std::vector<std::string> args{"fx"};
        args.insert(args.end(), job->begin(), job->end());
        if (!sendOutcome(channel, run(args))) break;
    }
    return stopped() ? InterruptGuard::exitCode() : kExitOk;
}

}  // namespace fx::cli
