// One preview run in a process of its own (see preview_worker.h), this
// program's file started again, talked to on a thread of its own so that
// the dialog's thread never waits for it. Ending the object cancels the run.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/gimp/filter_run.h"
#include "host/gimp/preview_channel.h"

namespace fx::gimp {

class PreviewProcess {
public:
    // `program` is this program ("/proc/self/exe"); `source` outlives the
    // object. Throws run::RunError when no process can be started.
    PreviewProcess(const std::filesystem::path& program, const FilterRun& filter, const run::Pixels& source);
    // Cancels a run still going and waits (briefly: then it ends the
    // process) until the process has gone.
    ~PreviewProcess();
    PreviewProcess(const PreviewProcess&) = delete;
    PreviewProcess& operator=(const PreviewProcess&) = delete;

    // The reply once the run has ended (a failure's message when the process
    // ended without one), once; nothing while it goes on.
    std::optional<PreviewReply> takeReply();

private:
    void talk(const FilterRun& filter, const run::Pixels& source);

    pid_t pid_ = -1;
    int channel_ = -1;
    int cancel_ = -1;
    std::mutex lock_;
    std::condition_variable end_;
    bool ended_ = false;
    std::optional<PreviewReply> reply_;
    std::thread talker_;
};

}  // namespace fx::gimp
