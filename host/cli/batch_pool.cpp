#include "host/cli/batch_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "host/cli/batch_jobs.h"
#include "host/cli/command.h"
#include "host/cli/process_title.h"

extern char** environ;

namespace fx::cli {
namespace {

constexpr const char* kSelf = "/proc/self/exe";

CommandError cannotStart(int error)
{
    return CommandError(fmt::format("cannot start a worker process ({})", std::strerror(error)));
}

// fx's environment without the batch variables it may have been given, then
// `extra`.
std::vector<std::string> workerEnvironment(const std::vector<std::string>& extra)
{
    const std::string parent = std::string(kBatchParentVariable) + "=";
    const std::string channel = std::string(kBatchChannelVariable) + "=";
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with(parent) && !std::string_view(*e).starts_with(channel))
            variables.emplace_back(*e);
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

pid_t waitFor(pid_t pid, int& status)
{
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    return got;
}

}  // namespace

BatchPool::BatchPool(std::size_t limit, std::vector<std::string> environment, std::size_t titleBytes)
    : limit_(std::max<std::size_t>(limit, 1)), titleBytes_(titleBytes)
{
    // A worker ends with the batch, and serves the channel it is given.
    environment.push_back(fmt::format("{}={}", kBatchParentVariable, ::getpid()));
    environment.push_back(fmt::format("{}={}", kBatchChannelVariable, kBatchChannelFd));
    environment_ = workerEnvironment(environment);
}

BatchPool::~BatchPool()
{
    // Their stderr closed first, so that none waits on a full pipe.
    for (auto& worker : workers_) {
        closeFd(worker.errFd);
        closeFd(worker.channel);
        if (worker.job) ::kill(worker.pid, SIGTERM);
    }
    for (auto& worker : workers_) {
        int status = 0;
        waitFor(worker.pid, status);
    }
}

bool BatchPool::canStart() const
{
    return workers_.size() < limit_ ||
           std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.job && !w.retired; });
}

bool BatchPool::busy() const
{
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.job.has_value(); });
}

void BatchPool::start(std::size_t job, const std::vector<std::string>& args)
{
    auto free = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.job && !w.retired; });
    if (free == workers_.end()) {
        workers_.push_back(spawn(args));
        free = workers_.end() - 1;
    }
    // A worker already gone is seen at the next wait, with this job as its.
    free->job = job;
    (void)sendJob(free->channel, args);
}

void BatchPool::signalBusy(int sig)
{
    for (const auto& worker : workers_)
        if (worker.job) ::kill(worker.pid, sig);
}

void BatchPool::retireFree()
{
    for (auto& worker : workers_) {
        if (worker.job || worker.retired) continue;
        ::shutdown(worker.channel, SHUT_WR);
        worker.retired = true;
    }
}

std::vector<BatchPool::JobEnd> BatchPool::wait(int timeoutMs)
{
    std::vector<pollfd> fds;
    for (const auto& worker : workers_) {
        fds.push_back({worker.errFd, POLLIN, 0});  // a closed one (-1) is passed over
        fds.push_back({worker.channel, POLLIN, 0});
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR)
        throw CommandError(fmt::format("cannot wait for the worker processes ({})", std::strerror(errno)));
    std::vector<JobEnd> ended;
    if (ready <= 0) return ended;

    for (std::size_t i = workers_.size(); i-- > 0;) {
        Worker& worker = workers_[i];
        if (fds[2 * i].revents != 0) readErr(worker);
        if (fds[2 * i + 1].revents == 0) continue;
        const auto code = worker.job ? receiveOutcome(worker.channel) : std::nullopt;
        if (code) {
            // Everything it said of the job was written before its answer.
            readErr(worker);
            ended.push_back({*worker.job, W_EXITCODE(*code, 0), std::move(worker.errText)});
            worker.errText.clear();
            worker.job.reset();
            continue;
        }
        if (auto end = reap(worker)) ended.push_back(std::move(*end));
        workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ended;
}

BatchPool::Worker BatchPool::spawn(const std::vector<std::string>& args)
{
    // Its first job's command line, and blank room for any later one.
    std::vector<std::string> title{"fx"};
    title.insert(title.end(), args.begin(), args.end());
    const std::size_t used = titleBytes(std::span(title).subspan(1));
    if (used < titleBytes_) title.resize(title.size() + (titleBytes_ - used));
    auto argv = pointers(title);
    auto envp = pointers(environment_);

    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw cannotStart(errno);
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        const int error = errno;
        ::close(err[0]);
        ::close(err[1]);
        throw cannotStart(error);
    }
    // A descriptor dup2'ed onto its own number would keep its close-on-exec flag.
    if (channel[1] == kBatchChannelFd) {
        const int moved = ::fcntl(channel[1], F_DUPFD_CLOEXEC, kBatchChannelFd + 1);
        const int error = errno;
        ::close(channel[1]);
        channel[1] = moved;
        if (moved < 0) {
            for (const int fd : {err[0], err[1], channel[0]}) ::close(fd);
            throw cannotStart(error);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel[1], kBatchChannelFd);
    // The worker gets default signal handling, whatever the parent installed.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    Worker worker;
    const int rc = ::posix_spawn(&worker.pid, kSelf, &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(err[1]);
    ::close(channel[1]);
    if (rc != 0) {
        ::close(err[0]);
        ::close(channel[0]);
        throw cannotStart(rc);
    }
    // Read without blocking: what is there once the worker has answered.
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
    worker.errFd = err[0];
    worker.channel = channel[0];
    return worker;
}

void BatchPool::readErr(Worker& worker)
{
    while (worker.errFd >= 0) {
        char buffer[4096];
        const ssize_t got = ::read(worker.errFd, buffer, sizeof buffer);
        if (got > 0) {
            worker.errText.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) closeFd(worker.errFd);
        return;  // at its end, or nothing more for now
    }
}

std::optional<BatchPool::JobEnd> BatchPool::reap(Worker& worker)
{
    closeFd(worker.channel);
    int status = 0;
    waitFor(worker.pid, status);
    // It is gone: whatever it wrote is in the pipe.
    readErr(worker);
    closeFd(worker.errFd);
    if (!worker.job) return std::nullopt;
    return JobEnd{*worker.job, status, std::move(worker.errText)};
}

}  // namespace fx::cli
