// Files that are no regular file, made by the tests that write into them or
// must refuse them.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fxtest {

// The null device. As root, whom nothing stops from replacing /dev/null, a
// node of its own in `folder` named `name`, so that a fault replaces only that.
inline std::filesystem::path nullDevice(const std::filesystem::path& folder, const std::string& name = "null.png")
{
    const std::filesystem::path own = folder / name;
    if (::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) return own;
    return "/dev/null";
}

// A Unix socket bound at `path` (and closed: the file stays).
inline void bindSocket(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

}  // namespace fxtest
