// Permission checks for tests that may run as root (CI does): root reads and
// writes any file, so such checks run as a user without privileges instead.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace fxtest {

inline constexpr uid_t kNobody = 65534;

// Runs `check` as a user without privileges (in a child process when the
// tests run as root). Returns whether it passed.
inline bool passesUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes `folder` and everything in it the unprivileged user's when the tests
// run as root, so that a check under passesUnprivileged finds the files as
// their owner would. Permissions stay as they are.
inline void handToUnprivileged(const std::filesystem::path& folder)
{
    if (::geteuid() != 0) return;
    std::error_code ec;
    (void)::lchown(folder.c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        (void)::lchown(entry.path().c_str(), kNobody, kNobody);
}

}  // namespace fxtest
