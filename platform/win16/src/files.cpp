// DOS file calls (_lcreat, _lopen, _llseek, _lwrite, _lread, _lclose) on top
// of POSIX descriptors, and the mapping of DOS paths into the folder that
// stands for the drives: "c:\DIR\X.TXT" -> <root>/c/DIR/X.TXT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win16/host_api.h"
#include "platform/win16/win16.h"

namespace fs = std::filesystem;

namespace {

// Drive C is the current drive, and the current folder of every drive is its
// root, so "X.TXT", "\X.TXT" and "c:\X.TXT" name the same file.
constexpr char kCurrentDrive = 'c';

std::optional<fs::path> configuredRoot;

struct DriveRoot {
    fs::path path;
    bool isDefault = false;  // the user's own folder in the temporary folder
};

DriveRoot driveRoot()
{
    if (configuredRoot) return {*configuredRoot, false};
    if (const char* env = std::getenv("FX_DOS_ROOT"); env != nullptr && *env != '\0') return {fs::path(env), false};
    // One folder per user: in a shared one another user could place the files
    // a plug-in reads, or take the ones it writes.
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return {temp / ("fx-dos-" + std::to_string(::geteuid())), true};
}

// The default root is made private (0700) when missing; one that is a link,
// another user's, or writable by others is not used.
bool defaultRootIsOurs(const fs::path& root)
{
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// An open DOS file: the handle the plug-in sees and the descriptor behind it.
class FileTable {
public:
    FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable()
    {
        for (const auto& [handle, fd] : files_) ::close(fd);
    }

    // The lowest free handle from 1, as DOS reuses the lowest free slot;
    // HFILE_ERROR when the table is full (the descriptor is then closed).
    HFILE add(int fd)
    {
        HFILE handle = 1;
        for (const auto& [used, unused] : files_) {
            if (used != handle) break;
            ++handle;
        }
        if (files_.size() >= kMaxOpen) {
            ::close(fd);
            return HFILE_ERROR;
        }
        files_.emplace(handle, fd);
        return handle;
    }
    std::optional<int> find(HFILE handle) const
    {
        const auto it = files_.find(handle);
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    bool remove(HFILE handle)
    {
        const auto it = files_.find(handle);
        if (it == files_.end()) return false;
        const int result = ::close(it->second);
        files_.erase(it);
        return result == 0;
    }

private:
    static constexpr size_t kMaxOpen = 255;
    std::map<HFILE, int> files_;
};

FileTable& fileTable()
{
    static FileTable table;
    return table;
}

struct Resolved {
    fs::path root;
    bool defaultRoot = false;
    fs::path driveFolder;  // <root>/<drive letter>
    fs::path file;
    std::vector<std::string> parts;  // below the root: the drive letter, then each component
};

std::optional<Resolved> resolve(std::string_view dosPath)
{
    if (dosPath.empty()) return std::nullopt;
    for (char c : dosPath)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // NUL and control characters

    char drive = kCurrentDrive;
    std::string_view rest = dosPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        const char letter = rest[0];
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) return std::nullopt;
        drive = static_cast<char>(letter | 0x20);
        rest.remove_prefix(2);
    }
    if (rest.find(':') != std::string_view::npos) return std::nullopt;
    // "\\server\share" (or with forward slashes) names a network path.
    if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) return std::nullopt;

    // A leading separator is the drive's root, and so is the current folder:
    // both forms resolve below <root>/<drive>. Components are appended one by
    // one, so nothing absolute can replace the root, and ".." is refused
    // outright rather than resolved.
    //
    // Names keep their case as written. DOS was case-insensitive; the host
    // file system is not, and we keep the name as given rather than guessing.
    Resolved result;
    const DriveRoot root = driveRoot();
    result.root = root.path;
    result.defaultRoot = root.isDefault;
    result.driveFolder = result.root / std::string(1, drive);
    result.file = result.driveFolder;
    result.parts.emplace_back(1, drive);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            result.file /= std::string(part);
            result.parts.emplace_back(part);
        }
        start = end + 1;
    }
    return result;
}

int openAt(int dirFd, const char* name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the file one component at a time below the root, following no
// symbolic link: DOS had none, and one placed inside the drives folder would
// lead a DOS path out of it. The root itself is the configured folder and
// may be a link.
int openBeneath(const Resolved& resolved, int flags, mode_t mode)
{
    int dirFd = openAt(AT_FDCWD, resolved.root.c_str(), O_PATH | O_DIRECTORY, 0);
    for (size_t i = 0; dirFd >= 0 && i + 1 < resolved.parts.size(); ++i) {
        const int next = openAt(dirFd, resolved.parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
        ::close(dirFd);
        dirFd = next;
    }
    if (dirFd < 0) return -1;
    const int fd = openAt(dirFd, resolved.parts.back().c_str(), flags | O_NOFOLLOW, mode);
    ::close(dirFd);
    return fd;
}

HFILE openResolved(LPCSTR name, int flags, mode_t mode, bool createDrive)
{
    if (name == nullptr) return HFILE_ERROR;
    const auto resolved = resolve(name);
    if (!resolved) return HFILE_ERROR;
    if (resolved->defaultRoot && !defaultRootIsOurs(resolved->root)) return HFILE_ERROR;
    if (createDrive) {
        // Only the drive folder appears on demand; DOS never made the
        // folders inside a path, so a missing one still fails below.
        std::error_code ec;
        fs::create_directories(resolved->driveFolder, ec);
    }
    const int fd = openBeneath(*resolved, flags, mode);
    if (fd < 0) return HFILE_ERROR;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return fileTable().add(fd);
}

}  // namespace

void win16::setDriveRoot(fs::path root)
{
    // An empty path returns to the default root.
    if (root.empty())
        configuredRoot.reset();
    else
        configuredRoot = std::move(root);
}

std::optional<fs::path> win16::resolveDosPath(std::string_view dosPath)
{
    auto resolved = resolve(dosPath);
    if (!resolved) return std::nullopt;
    return std::move(resolved->file);
}

extern "C" HFILE _lcreat(LPCSTR lpszFileName, INT fnAttribute)
{
    // Attribute bit 0 (read-only) gives a file without write permission;
    // hidden, system and archive have no meaning here.
    const mode_t mode = (fnAttribute & 1) != 0 ? 0444 : 0666;
    return openResolved(lpszFileName, O_RDWR | O_CREAT | O_TRUNC, mode, true);
}

extern "C" HFILE _lopen(LPCSTR lpszFileName, INT fnOpenMode)
{
    // The low bits are the access; the sharing bits above them do not apply
    // to a single process.
    int flags;
    switch (fnOpenMode & 0x03) {
    case OF_READ: flags = O_RDONLY; break;
    case OF_WRITE: flags = O_WRONLY; break;
    case OF_READWRITE: flags = O_RDWR; break;
    default: return HFILE_ERROR;
    }
    return openResolved(lpszFileName, flags, 0, false);
}

extern "C" LONG _llseek(HFILE hf, LONG lOffset, INT nOrigin)
{
    const auto fd = fileTable().find(hf);
    if (!fd) return HFILE_ERROR;
    int whence;
    switch (nOrigin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return HFILE_ERROR;
    }
    const off_t current = ::lseek(*fd, 0, SEEK_CUR);
    const off_t position = ::lseek(*fd, static_cast<off_t>(lOffset), whence);
    if (position < 0) return HFILE_ERROR;
    if (position > std::numeric_limits<LONG>::max()) {
        // Not expressible in the 32-bit result: stay where we were.
        ::lseek(*fd, current, SEEK_SET);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(position);
}

extern "C" UINT _lwrite(HFILE hf, const void* hpvBuffer, UINT cbBuffer)
{
    constexpr UINT kError = static_cast<UINT>(HFILE_ERROR);
    const auto fd = fileTable().find(hf);
    if (!fd) return kError;
    if (cbBuffer == 0) {
        // As in DOS, writing nothing sets the file's end at the position.
        const off_t position = ::lseek(*fd, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(*fd, position) != 0) return kError;
        return 0;
    }
    if (hpvBuffer == nullptr) return kError;
    const auto* bytes = static_cast<const char*>(hpvBuffer);
    size_t written = 0;
    while (written < cbBuffer) {
        const ssize_t n = ::write(*fd, bytes + written, cbBuffer - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kError;
        }
        if (n == 0) break;  // disk full: report the short count, as DOS did
        written += static_cast<size_t>(n);
    }
    return static_cast<UINT>(written);
}

extern "C" UINT _lread(HFILE hf, void* hpvBuffer, UINT cbBuffer)
{
    constexpr UINT kError = static_cast<UINT>(HFILE_ERROR);
    const auto fd = fileTable().find(hf);
    if (!fd) return kError;
    if (cbBuffer == 0) return 0;
    if (hpvBuffer == nullptr) return kError;
    auto* bytes = static_cast<char*>(hpvBuffer);
    size_t got = 0;
    while (got < cbBuffer) {
        const ssize_t n = ::read(*fd, bytes + got, cbBuffer - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kError;
        }
        if (n == 0) break;  // end of file
        got += static_cast<size_t>(n);
    }
    return static_cast<UINT>(got);
}

extern "C" HFILE _lclose(HFILE hf)
{
    return fileTable().remove(hf) ? 0 : HFILE_ERROR;
}
