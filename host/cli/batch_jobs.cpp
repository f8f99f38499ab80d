#include "host/cli/batch_jobs.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/io/write_fully.h"

namespace fx::cli {
namespace {

// A job is a count, then each argument as its length and its bytes; the
// sizes are far above any command line and only guard against a torn one.
constexpr std::uint32_t kMostArgs = 1u << 16;
constexpr std::uint32_t kMostArgBytes = 1u << 20;

enum class Received { Whole, Ended, Stopped };

// Fills `data` whole. Ended: the other end closed (or reset) the channel
// before the first byte; a close inside is a failure.
Received receiveAll(int fd, void* data, std::size_t size, const std::function<bool()>& stopped)
{
    auto* at = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, at + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (stopped && stopped()) return Received::Stopped;
            continue;
        }
        if (got == 0 && (n == 0 || errno == ECONNRESET)) return Received::Ended;
        throw CommandError(fmt::format("the batch's channel failed ({})",
                                       n == 0 ? "it closed inside a message" : std::strerror(errno)));
    }
    return Received::Whole;
}

CommandError noJob()
{
    return CommandError("the batch's channel carries no job");
}

// The rest of a job that has begun to arrive is read whole; a signal
// meanwhile stops its run instead.
std::uint32_t receiveLength(int fd)
{
    std::uint32_t length = 0;
    if (receiveAll(fd, &length, sizeof length, {}) != Received::Whole || length > kMostArgBytes) throw noJob();
    return length;
}

}  // namespace

bool sendJob(int fd, std::span<const std::string> args)
{
    std::string message;
    const auto put = [&message](std::uint32_t value) {
        message.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(static_cast<std::uint32_t>(args.size()));
    for (const auto& arg : args) {
        put(static_cast<std::uint32_t>(arg.size()));
        message += arg;
    }
    return io::writeFully(fd, message.data(), message.size()) == 0;
}

std::optional<std::vector<std::string>> receiveJob(int fd, const std::function<bool()>& stopped)
{
    std::uint32_t count = 0;
    if (receiveAll(fd, &count, sizeof count, stopped) != Received::Whole) return std::nullopt;
    if (count == 0 || count > kMostArgs) throw noJob();
    std::vector<std::string> args(count);
    for (auto& arg : args) {
        arg.resize(receiveLength(fd));
        if (!arg.empty() && receiveAll(fd, arg.data(), arg.size(), {}) != Received::Whole) throw noJob();
    }
    return args;
}

bool sendOutcome(int fd, int exitCode)
{
    const auto code = static_cast<std::int32_t>(exitCode);
    return io::writeFully(fd, &code, sizeof code) == 0;
}

std::optional<int> receiveOutcome(int fd)
{
    std::int32_t code = 0;
    try {
        if (receiveAll(fd, &code, sizeof code, {}) != Received::Whole) return std::nullopt;
    } catch (const CommandError&) {
        return std::nullopt;  // a worker that died while it answered is gone too
    }
    return code;
}

}  // namespace fx::cli
