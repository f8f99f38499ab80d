/*
 * Starts a worker on one end of a socket pair, exchanges frames with it and turns a broken channel
 * into WorkerGone. A call is send() followed by awaitReply(), and both end in gone() when the
 * channel fails. gone() reaps the process once and keeps the reason, so later failures throw the
 * same text. reaping_ guards that step against kill() from another thread, which must not signal a
 * process id already given back to the system.
 */
#include "host/web/worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace fx::web {

// Takes the raw status of waitpid, not an exit code: a worker that returned 1 gives "exited with
// status 1".
std::string endedText(int status)
{
    if (WIFSIGNALED(status))
        return fmt::format("killed by signal {} ({})", WTERMSIG(status), ::strsignal(WTERMSIG(status)));
    if (WIFEXITED(status)) return fmt::format("exited with status {}", WEXITSTATUS(status));
    return "ended";
}

WorkerProcess::WorkerProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                             const std::vector<std::string>& options)
{
    // ends[0] stays with the server and ends[1] becomes the worker's. Both close on exec, so other
    // programs the server starts do not inherit them.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("cannot make a channel for the session's worker");
    // The child's end must not already sit where it goes.
    if (ends[1] == kChannelFd) {
        // dup2 onto the same number changes nothing and would leave close-on-exec set, so the end
        // is first copied to 4 or above.
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    channel_ = std::make_unique<Channel>(ends[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in the child in the order added. This copy has to be made before the closing
    // from 4 up, which takes the original end with it; the copy on 3 has no close-on-exec flag and
    // survives.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kChannelFd);
    // Nothing else of the server's: no listening socket, no connections.
    posix_spawn_file_actions_addclosefrom_np(&actions, kChannelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group named by the child's own id.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    // Without this the worker would inherit the signals blocked in the thread that starts it.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

    // These strings must live until posix_spawn returns, as argv only points into them.
    const std::string programText = program.string();
    const std::string fd = std::to_string(kChannelFd);
    const std::string folderText = folder.string();
    std::vector<char*> argv{
        const_cast<char*>(programText.c_str()),
        const_cast<char*>("serve"),
        const_cast<char*>("--worker-fd"),
        const_cast<char*>(fd.c_str()),
        const_cast<char*>("--worker-dir"),
        const_cast<char*>(folderText.c_str()),
    };
    for (const auto& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, which is why strerror gets `failed` and not
    // errno.
    const int failed = ::posix_spawn(&pid_, programText.c_str(), &actions, &attributes, argv.data(), environ);
    // The server's copy of the child's end is closed here as well. Left open, it would keep the
    // channel from reading as closed when the worker dies.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error(fmt::format("cannot start the session's worker: {}", std::strerror(failed)));
    }
}

// Does nothing to a worker that gone() has already reaped. Otherwise it kills first, so the wait
// is short, and repeats a wait that a signal interrupted, so no zombie is left.
WorkerProcess::~WorkerProcess()
{
    channel_.reset();
    const std::lock_guard lock(reaping_);
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
}

void WorkerProcess::gone()
{
    const std::lock_guard lock(reaping_);
    if (!reaped_) {
        // The channel closed: the worker is ending or has ended. One that
        // lingers is ended here.
        int status = 0;
        pid_t r = 0;
        // Waits up to about a second, 100 rounds of 10 ms, so that a worker already ending can
        // report its own status. WNOHANG answers 0 while it still runs; only then is it killed.
        for (int i = 0; i < 100 && (r = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (r == 0) {
            ::kill(pid_, SIGKILL);
            r = ::waitpid(pid_, &status, 0);
        }
        reaped_ = true;
        // If waitpid fails there is no status to describe, so the reason is plain "ended".
        reason_ = r == pid_ ? endedText(status) : "ended";
    }
    throw WorkerGone(reason_);
}

Frame WorkerProcess::call(Op op, std::span<const std::uint8_t> body,
                          const std::function<void(Stage stage, int done, int total)>& onProgress)
{
    send(op, body);
    return awaitReply(onProgress);
}

void WorkerProcess::send(Op op, std::span<const std::uint8_t> body)
{
    try {
        channel_->send(op, body);
    } catch (const ProtocolError&) {
        gone();
    }
}

Frame WorkerProcess::awaitReply(const std::function<void(Stage stage, int done, int total)>& onProgress)
{
    try {
        while (true) {
            auto frame = channel_->receive();
            // gone() does not return, so the frame is there below. Its WorkerGone passes by the
            // handlers underneath.
            if (!frame) gone();
            if (frame->op != Op::Progress) return std::move(*frame);
            FrameReader in(frame->body);
            // The order in which the worker's sendProgress writes them: done, total, stage.
            const int done = in.i32();
            const int total = in.i32();
            const auto stage = static_cast<Stage>(in.u8());
            if (onProgress) onProgress(stage, done, total);
        }
    } catch (const ProtocolError&) {
        gone();
    } catch (const BadFrame&) {
        // A worker that speaks nonsense is ended.
        ::kill(pid_, SIGKILL);
        gone();
    }
}

// Only signals. The reaping is left to gone() or the destructor, so the waiting call can still
// learn how the worker ended.
void WorkerProcess::kill()
{
    const std::lock_guard lock(reaping_);
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

// Waits for no answer: the call in progress reads it, and it may be a finished result if the run
// ended first.
void WorkerProcess::cancel()
{
    try {
        channel_->send(Op::Cancel);
    } catch (const ProtocolError&) {
        // Gone already: the call in progress says so.
    }
}

}  // namespace fx::web
