// What ps shows of this process: a batch worker rewrites its command line
// in place to name the image it works on, as a process of its own would.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace fx::cli {

class ProcessTitle {
public:
    // The arguments after argv[0], whose room the title takes; none (titles
    // are then never shown) when they do not lie end to end.
    ProcessTitle(int argc, char** argv);

    // Shows `args` after argv[0], the rest of the room blank. False, the
    // title unchanged, when they do not fit.
    bool show(std::span<const std::string> args);

private:
    char* room_ = nullptr;
    std::size_t size_ = 0;
};

// The bytes `args` take as a command line (each ended by a NUL).
std::size_t titleBytes(std::span<const std::string> args);

}  // namespace fx::cli
