/*
 * Loops over write() until nothing is left, advancing by what each call took; a zero size returns
 * 0 without a call.
 */
#include "host/io/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace fx::io {

int writeFully(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        // Going on here could loop forever, as neither at nor size would change.
        if (wrote == 0) return ENOSPC;
        at += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace fx::io
