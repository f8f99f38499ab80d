// Standard input taken in whole, so that it can be read again from its
// start: each frame of a file of several is a read of its own.
#pragma once

#include <cstdint>

namespace fx::io {

class ReplayedInput {
public:
    // Takes in `fd` to its end, or to just past `limit` bytes (the read
    // then refuses it as too large). Throws Error.
    ReplayedInput(int fd, std::uint64_t limit);
    ~ReplayedInput();
    ReplayedInput(const ReplayedInput&) = delete;
    ReplayedInput& operator=(const ReplayedInput&) = delete;

    // Puts the copy, from its start, in the place of `fd`. Throws Error.
    void replayAs(int fd) const;

private:
    int copy_ = -1;
};

}  // namespace fx::io
