/*
 * Copies a descriptor's bytes into a memory file once, at construction, and then puts that file,
 * rewound, over a descriptor as often as a caller asks.
 */
#include "host/io/replayed_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "host/io/error.h"
#include "host/io/stream_io.h"
#include "host/io/write_fully.h"

namespace fx::io {
namespace {

[[noreturn]] void fail(int error)
{
    throw Error(fmt::format("cannot read '{}': {}", kStreamName, std::generic_category().message(error)));
}

}  // namespace

ReplayedInput::ReplayedInput(int fd, std::uint64_t limit) : copy_(::memfd_create("fx-replayed-input", MFD_CLOEXEC))
{
    if (copy_ < 0) fail(errno);
    std::array<char, 1 << 16> buffer{};
    for (std::uint64_t total = 0; total <= limit;) {
        // Asks for at most one byte past the limit: with a limit of 100 the copy ends at 101
        // bytes, enough to show that the input is too large.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit + 1 - total));
        const ssize_t got = ::read(fd, buffer.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may change errno, so it is saved first. The copy is closed here because no
            // destructor runs when a constructor throws.
            const int error = errno;
            ::close(copy_);
            fail(error);
        }
        if (got == 0) break;
        if (const int error = writeFully(copy_, buffer.data(), static_cast<std::size_t>(got)); error != 0) {
            ::close(copy_);
            fail(error);
        }
        total += static_cast<std::uint64_t>(got);
    }
}

ReplayedInput::~ReplayedInput()
{
    ::close(copy_);
}

void ReplayedInput::replayAs(int fd) const
{
    // `fd` then shares the copy's offset, which the next replay sets back.
    if (::lseek(copy_, 0, SEEK_SET) != 0 || ::dup2(copy_, fd) != fd) fail(errno);
}

}  // namespace fx::io
