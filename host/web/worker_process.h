// The server's side of a session's worker: the process (fx serve
// --worker-fd 3, in a process group of its own so a Ctrl-C meant for the
// server does not reach it) and its channel. A worker that dies, however it
// dies, turns every call into WorkerGone with the reason; the server goes on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/web/channel.h"

namespace fx::web {

class WorkerGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WorkerProcess {
public:
    static constexpr int kChannelFd = 3;

    // Starts `program` with the session's own `folder` and `options` after
    // the others. Throws std::runtime_error when it cannot be started.
    WorkerProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                  const std::vector<std::string>& options = {});
    // Ends the worker (SIGKILL if it is still there) and reaps it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Sends one request and answers the worker's reply; the Progress frames
    // before it go to `onProgress`. One call at a time. Throws WorkerGone.
    Frame call(Op op, std::span<const std::uint8_t> body = {},
               const std::function<void(Stage stage, int done, int total)>& onProgress = {});
    // The two halves of a call, for a caller that must order its frames.
    void send(Op op, std::span<const std::uint8_t> body = {});
    Frame awaitReply(const std::function<void(Stage stage, int done, int total)>& onProgress = {});
    // Asks a running run or encoding to stop; from any thread, during a call.
    void cancel();

    // Ends the worker now; the call in progress, if any, throws WorkerGone.
    void kill();

    pid_t pid() const { return pid_; }

private:
    [[noreturn]] void gone();

    pid_t pid_ = -1;
    std::unique_ptr<Channel> channel_;
    std::mutex reaping_;
    bool reaped_ = false;
    std::string reason_;
};

// How a process ended, in words: "killed by signal 9 (Killed)".
std::string endedText(int waitStatus);

}  // namespace fx::web
