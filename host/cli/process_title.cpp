/*
 * Reuses the memory of the arguments from argv[1] on as a buffer for a new command line; show
 * overwrites them, so their old text must no longer be needed.
 */
#include "host/cli/process_title.h"

#include <algorithm>
#include <cstring>

namespace fx::cli {

ProcessTitle::ProcessTitle(int argc, char** argv)
{
    if (argc < 2) return;
    char* end = argv[1];
    for (int i = 1; i < argc; ++i) {
        // On a gap size_ stays 0, and no title with arguments fits.
        if (argv[i] != end) return;
        end += std::strlen(argv[i]) + 1;
    }
    room_ = argv[1];
    size_ = static_cast<std::size_t>(end - argv[1]);
}

bool ProcessTitle::show(std::span<const std::string> args)
{
    if (titleBytes(args) > size_) return false;
    char* at = room_;
    for (const auto& arg : args) {
        at = std::copy(arg.begin(), arg.end(), at);
        *at++ = '\0';
    }
    // Clears what a longer earlier title left behind.
    std::fill(at, room_ + size_, '\0');
    return true;
}

std::size_t titleBytes(std::span<const std::string> args)
{
    std::size_t bytes = 0;
    for (const auto& arg : args) bytes += arg.size() + 1;
    return bytes;
}

}  // namespace fx::cli
