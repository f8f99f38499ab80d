// The channel between a batch and each of its worker processes, a stream
// socket: the batch sends a job, the arguments of one `fx apply` run; the
// worker runs it and answers with the exit status that run gives, then
// takes the next. What the run says goes to the worker's stderr, before its
// answer.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fx::cli {

// Where a batch puts its worker's end of the channel.
inline constexpr int kBatchChannelFd = 3;

// Sends a job. False when the worker is gone (fx ignores SIGPIPE).
bool sendJob(int fd, std::span<const std::string> args);

// The next job; nothing when the batch closed the channel or `stopped`
// answers true after a signal. Throws CommandError when the channel fails
// or carries no job.
std::optional<std::vector<std::string>> receiveJob(int fd, const std::function<bool()>& stopped);

// Answers a job with its run's exit status. False when the batch is gone.
bool sendOutcome(int fd, int exitCode);

// The answer to the job a worker holds, once the channel is readable;
// nothing when the worker is gone.
std::optional<int> receiveOutcome(int fd);

}  // namespace fx::cli
