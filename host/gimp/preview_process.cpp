/*
 * Starts a preview's worker with a socket for request and reply and a pipe whose closing cancels
 * the run. A thread does the blocking exchange in talk() and leaves the outcome in reply_ and
 * ended_, under lock_, for takeReply() and the destructor. The destructor closes the pipe first,
 * then joins the thread, then reaps the process.
 */
#include "host/gimp/preview_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "host/gimp/preview_worker.h"

extern char** environ;

namespace fx::gimp {
namespace {

// Above the places the process's ends go, so that neither overwrites the other.
int movedAbove(int fd, int place)
{
    // With place 4, a descriptor 3 or 4 becomes 5 or higher, while 7 stays as it is. The later
    // dup2 to a different number also gives a copy without close-on-exec, which the worker needs.
    if (fd > place) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, place + 1);
    ::close(fd);
    return moved;
}

// How a process that gave no reply ended.
std::string endedText(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the process unreaped, so its pid stays valid for the destructor's kill and
    // waitpid.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return "ended";
    if (info.si_code == CLD_EXITED) return fmt::format("exited with status {}", info.si_status);
    return fmt::format("was killed by signal {} ({})", info.si_status, ::strsignal(info.si_status));
}

}  // namespace

PreviewProcess::PreviewProcess(const std::filesystem::path& program, const FilterRun& filter, const run::Pixels& source)
{
    int ends[2];
    int cancel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw run::RunError("cannot make a channel for the preview's process");
    if (::pipe2(cancel, O_CLOEXEC) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw run::RunError("cannot make a channel for the preview's process");
    }
    channel_ = ends[0];
    cancel_ = cancel[1];
    const int theirChannel = movedAbove(ends[1], kPreviewCancelFd);
    const int theirCancel = movedAbove(cancel[0], kPreviewCancelFd);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirChannel, kPreviewChannelFd);
    posix_spawn_file_actions_adddup2(&actions, theirCancel, kPreviewCancelFd);
    // Nothing else of this process's: not GIMP's pipes.
    posix_spawn_file_actions_addclosefrom_np(&actions, kPreviewCancelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A spawned process inherits the calling thread's signal mask; an empty one keeps signals
    // blocked here from staying blocked in the worker.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const std::string file = program.string();
    const std::string argument(kPreviewWorkerArgument);
    std::vector<char*> argv{const_cast<char*>(file.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    const int failed = ::posix_spawn(&pid_, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirChannel);
    ::close(theirCancel);
    // posix_spawn returns its error number rather than setting errno. The destructor does not run
    // after a throw from here, so both kept ends are closed by hand.
    if (failed != 0) {
        ::close(channel_);
        ::close(cancel_);
        throw run::RunError(fmt::format("cannot start the preview's process: {}", std::strerror(failed)));
    }
    // Started last, because talk() reads pid_ and channel_.
    talker_ = std::thread([this, filter, &source] { talk(filter, source); });
}

PreviewProcess::~PreviewProcess()
{
    ::close(cancel_);
    {
        // A run that ended earlier has already set ended_ and passes without waiting. A kill
        // closes the worker's socket, which lets talk() finish and the join return.
        std::unique_lock guard(lock_);
        // The run asks its cancel hook often; one that does not stop is ended.
        if (!end_.wait_for(guard, std::chrono::seconds(5), [&] { return ended_; })) ::kill(pid_, SIGKILL);
    }
    talker_.join();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    ::close(channel_);
}

std::optional<PreviewReply> PreviewProcess::takeReply()
{
    const std::scoped_lock guard(lock_);
    return std::exchange(reply_, std::nullopt);
}

void PreviewProcess::talk(const FilterRun& filter, const run::Pixels& source)
{
    std::optional<PreviewReply> reply;
    if (sendRequest(channel_, filter, source)) reply = receiveReply(channel_);
    // A worker stopped by a cancel exits with 0 and sends nothing, which gives "the preview's
    // process exited with status 0 without a result".
    if (!reply) reply = fmt::format("the preview's process {} without a result", endedText(pid_));
    const std::scoped_lock guard(lock_);
    reply_ = std::move(reply);
    ended_ = true;
    end_.notify_all();
}

}  // namespace fx::gimp
