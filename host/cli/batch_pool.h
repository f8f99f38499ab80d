// The worker processes of a batch, seen from the batch: each takes a job
// (the arguments of one `fx apply` run), answers it and takes the next. A
// worker that dies is reported for the job it held; the pool then has room
// for a fresh one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fx::cli {

class BatchPool {
public:
    // A job's end: `status` as waitpid gives it, the exit status its run
    // answered (W_EXITCODE) or how its worker ended when it died holding the
    // job; `errText`, what the worker wrote on stderr meanwhile.
    struct JobEnd {
        std::size_t job = 0;
        int status = 0;
        std::string errText;
    };

    // At most `limit` workers, with `environment` (NAME=VALUE) added to fx's
    // own; each is started with room in its command line for `titleBytes`
    // (titleBytes() of the longest job), so that ps names its job.
    BatchPool(std::size_t limit, std::vector<std::string> environment, std::size_t titleBytes);
    // Closes every channel and waits for every worker; one still holding a
    // job is stopped first (SIGTERM: nothing written).
    ~BatchPool();
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;

    // Whether a job can start now: a worker is free or another may start.
    bool canStart() const;
    // Hands job `job` (its `args`) to a free worker, else to a fresh one.
    // Throws CommandError when no worker process can start.
    void start(std::size_t job, const std::vector<std::string>& args);
    // Whether any worker holds a job, and whether any worker is left.
    bool busy() const;
    bool empty() const { return workers_.empty(); }
    // Passes `sig` to the workers that hold a job.
    void signalBusy(int sig);
    // Lets the free workers go: they exit once they see the channel closed.
    void retireFree();
    // Waits up to `timeoutMs` for jobs to end, and returns those that did.
    // Throws CommandError when waiting fails.
    std::vector<JobEnd> wait(int timeoutMs);

private:
    struct Worker {
        pid_t pid = -1;
        int errFd = -1;    // its stderr
        int channel = -1;  // the batch's end of its channel
        std::optional<std::size_t> job;
        std::string errText;
        bool retired = false;
    };

    Worker spawn(const std::vector<std::string>& args);
    void readErr(Worker& worker);
    // Reaps a worker whose channel ended, with the end of the job it held.
    std::optional<JobEnd> reap(Worker& worker);

    std::size_t limit_;
    std::vector<std::string> environment_;
    std::size_t titleBytes_;
    std::vector<Worker> workers_;
};

}  // namespace fx::cli
