#include "host/io/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "host/io/error.h"

namespace fx::io {

namespace {

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    const auto parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

AtomicOutput::AtomicOutput(const std::filesystem::path& target) : target_(target)
{
    const std::string shown = target.string();
    if (target.filename().empty()) throw Error(fmt::format("cannot write '{}': not a file name", shown));
    const auto folder = folderOf(target);

    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            throw Error(fmt::format("cannot write '{}': folder '{}' does not exist", shown, folder.string()));
        throw Error(fmt::format("cannot write '{}': folder '{}': {}", shown, folder.string(), errnoText(error)));
    }
    if (!S_ISDIR(st.st_mode))
        throw Error(fmt::format("cannot write '{}': '{}' is not a folder", shown, folder.string()));
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Error(fmt::format("cannot write '{}': it is a folder", shown));

    const std::string extension = target.extension().string();
    const std::string name = "." + target.stem().string() + ".tmp-XXXXXX" + extension;
    std::string templ = (folder / name).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    // mkstemps creates the file with O_EXCL, so it is ours alone.
    fd_ = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
    if (fd_ < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw Error(
                fmt::format("cannot write '{}': no permission to write in folder '{}'", shown, folder.string()));
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(error)));
    }
    temp_ = buffer.data();
}

AtomicOutput::~AtomicOutput()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicOutput::commit()
{
    const std::string shown = target_.string();
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? static_cast<mode_t>(st.st_mode & 07777) : newFileMode();
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    committed_ = true;
}

}  // namespace fx::io
