// Reading a process's files under /proc from a test that looks for one.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fxtest {

// A file of /proc/PID, or "" when the process is gone: reading one that
// ended meanwhile fails (ESRCH), which a stream buffer throws and the
// insertion turns into an empty result.
inline std::string procText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace fxtest
