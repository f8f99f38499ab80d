// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>

namespace fx::io {

// Writes all `size` bytes of `data` to `fd`, going on after short writes and
// interruptions. Returns 0, or the errno of the failed write (ENOSPC for a
// write that took nothing: no room).
int writeFully(int fd, const void* data, std::size_t size);

}  // namespace fx::io
