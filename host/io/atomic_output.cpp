#include "host/io/atomic_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "host/io/error.h"
#include "host/io/write_fully.h"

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

std::size_t nameMaxIn(const std::filesystem::path& folder)
{
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf answers -1 both for an error and for "no limit"; either way the compile-time
    // NAME_MAX is used.
    return max > 0 ? static_cast<std::size_t>(max) : std::size_t{NAME_MAX};
}

// ".STEM.tmp-XXXXXX.EXT", the stem cut (at a character boundary) when the
// whole would pass the folder's name limit, else ".fx-XXXXXX.EXT"; empty
// when even that does not fit.
std::string temporaryName(const std::string& stem, const std::string& extension, std::size_t nameMax)
{
    constexpr std::string_view kMarker = ".tmp-XXXXXX";
    const std::size_t fixed = 1 + kMarker.size() + extension.size();
    if (fixed < nameMax) {
        // With a limit of 255 and ".png", fixed is 1 + 11 + 4 = 16, so at most 239 bytes of the
        // stem stay. The loop then steps back while the first dropped byte is a UTF-8 continuation
        // byte (10xxxxxx).
        std::size_t keep = std::min(stem.size(), nameMax - fixed);
        while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        if (keep > 0) {
            // Appended piece by piece: "." + a temporary string trips a GCC 12 -Wrestrict false positive.
            std::string name = ".";
            name.append(stem, 0, keep).append(kMarker).append(extension);
            return name;
        }
    }
    const std::string shortest = ".fx-XXXXXX" + extension;
    return shortest.size() <= nameMax ? shortest : std::string();
}

mode_t newFileMode()
{
    // umask() reports the mask only by replacing it, hence the second call to put it back. A mask
    // of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// What an output may be written into directly rather than replaced.
bool writtenDirectly(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// Whether the target is a character device or a FIFO. stat() follows the
// links as the open will, /proc's links to pipes too.
bool namesADeviceOrFifo(const std::filesystem::path& target)
{
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && writtenDirectly(st.st_mode);
}

// The words for what a target is that fx never replaces.
const char* unreplaceable(mode_t mode)
{
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string procPath(int fd)
{
    return fmt::format("/proc/self/fd/{}", fd);
}

}  // namespace

std::filesystem::path followLinks(const std::filesystem::path& target)
{
    // As many as the system itself follows in one path.
    constexpr int kMaxLinks = 40;
    std::filesystem::path file = target;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        if (followed == kMaxLinks) throw Error(fmt::format("cannot write '{}': {}", target.string(), errnoText(ELOOP)));
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) throw Error(fmt::format("cannot write '{}': {}", target.string(), ec.message()));
        file = next.is_absolute() ? next : folderOf(file) / next;
    }
}

void checkOutputTarget(const std::filesystem::path& given)
{
    const std::string shown = given.string();
    if (given.filename().empty()) throw Error(fmt::format("cannot write '{}': not a file name", shown));
    if (namesADeviceOrFifo(given)) {
        if (::faccessat(AT_FDCWD, given.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            throw Error(fmt::format("cannot write '{}': {}", shown,
                                    error == EACCES ? std::string("no permission to write it") : errnoText(error)));
        }
        return;
    }
    const std::filesystem::path target = followLinks(given);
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
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw Error(fmt::format("cannot write '{}': no permission to write in folder '{}' (it is not writable)", shown,
                                folder.string()));
    const std::size_t nameMax = nameMaxIn(folder);
    if (target.filename().string().size() > nameMax)
        throw Error(fmt::format("cannot write '{}': the file name is longer than {} bytes", shown, nameMax));
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw Error(fmt::format("cannot write '{}': it is a folder", shown));
        if (!S_ISREG(st.st_mode))
            throw Error(fmt::format("cannot write '{}': it is {} (fx replaces only regular files, and writes into "
                                    "character devices and FIFOs)",
                                    shown, unreplaceable(st.st_mode)));
        // The rename would replace a file we may not write; refuse it as
        // writing it in place would be refused.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            if (error == EACCES) throw Error(fmt::format("cannot write '{}': the file is read-only", shown));
            if (error == EROFS) throw Error(fmt::format("cannot write '{}': the file system is read-only", shown));
            throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(error)));
        }
    }
}

namespace {
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace

int removeStaleTemporaries(const std::filesystem::path& given)
{
    // The temporary was made beside the file a link names; a link loop made none.
    std::filesystem::path target;
    try {
        target = followLinks(given);
    } catch (const Error&) {
        return 0;
    }
    const auto folder = folderOf(target);
    const std::string extension = target.extension().string();
    const std::string pattern = temporaryName(target.stem().string(), extension, nameMaxIn(folder));
    // A name shortened to ".fx-XXXXXX" could be any target's.
    if (pattern.empty() || pattern.starts_with(".fx-")) return 0;
    const std::size_t xs = pattern.size() - extension.size() - 6;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != pattern.size() || name.compare(0, xs, pattern, 0, xs) != 0 ||
            name.compare(xs + 6, std::string::npos, pattern, xs + 6) != 0)
            continue;
        if (name.find_first_not_of(kLetters, xs) < xs + 6) continue;
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) continue;
        if (std::filesystem::remove(entry.path(), kindError)) ++removed;
    }
    return removed;
}

namespace {

// Gives a fresh name after `pattern` (its six letters from `xs` on random)
// to what `make` makes under it. Returns the name, or "" with errno set.
template <typename Make>
std::string underFreshName(const std::string& pattern, std::size_t xs, Make make)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (std::size_t i = 0; i < 6; ++i) name[xs + i] = kLetters[random() % kLetters.size()];
        if (make(name.c_str())) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

// An unnamed file in the folder that can be linked in by its /proc path
// later, or -1 where the file system or /proc do not allow it.
int openUnnamed(int folderFd)
{
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::faccessat(AT_FDCWD, procPath(fd).c_str(), F_OK, 0) == 0) return fd;
    ::close(fd);
    return -1;
}

// Writes all of `bytes` to a FIFO opened without blocking, waiting for room
// a little at a time so that a cancel is seen even while its reader does not
// read. Returns 0, or the errno of the failed write (ECANCELED).
int writeToFifo(int fd, std::span<const std::uint8_t> bytes, const std::function<bool()>& cancelled)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(wrote));
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return errno;
        if (cancelled && cancelled()) return ECANCELED;
        pollfd room{fd, POLLOUT, 0};
        (void)::poll(&room, 1, 100);
    }
    return 0;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::filesystem::path& given, Temporary temporary) : target_(given)
{
    checkOutputTarget(given);
    const std::string shown = given.string();
    if (namesADeviceOrFifo(given)) {
        direct_ = true;
        fd_ = ::memfd_create("fx-output", MFD_CLOEXEC);
        if (fd_ < 0) throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
        return;
    }
    const std::filesystem::path target = followLinks(given);
    folder_ = folderOf(target);
    const std::string extension = target.extension().string();
    pattern_ = temporaryName(target.stem().string(), extension, nameMaxIn(folder_));
    if (pattern_.empty()) throw Error(fmt::format("cannot write '{}': its extension is too long", shown));
    xs_ = pattern_.size() - extension.size() - 6;
    auto refused = [&](int error) {
        if (error == EACCES || error == EPERM || error == EROFS)
            return Error(
                fmt::format("cannot write '{}': no permission to write in folder '{}'", shown, folder_.string()));
        return Error(fmt::format("cannot write '{}': {}", shown, errnoText(error)));
    };
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw refused(errno);
    targetName_ = target.filename().string();

    if (temporary == Temporary::Unnamed) fd_ = openUnnamed(folderFd_);
    if (fd_ >= 0) return;
    // O_EXCL makes the named temporary ours alone.
    tempName_ = underFreshName(pattern_, xs_, [&](const char* name) {
        fd_ = ::openat(folderFd_, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd_ >= 0;
    });
    if (fd_ < 0) {
        const int error = errno;
        ::close(folderFd_);
        throw refused(error);
    }
    temp_ = folder_ / tempName_;
}

AtomicOutput::~AtomicOutput()
{
    if (fd_ >= 0) ::close(fd_);
    // Must come before the folder is closed, as the name is resolved through folderFd_.
    if (!committed_ && !tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
    if (folderFd_ >= 0) ::close(folderFd_);
}

void AtomicOutput::write(std::span<const std::uint8_t> bytes)
{
    if (const int error = writeFully(fd_, bytes.data(), bytes.size()); error != 0)
        throw Error(fmt::format("cannot write '{}': {}", target_.string(), errnoText(error)));
}

void AtomicOutput::commit(const std::function<bool()>& cancelled)
{
    if (direct_) return commitDirect(cancelled);
    const std::string shown = target_.string();
    struct stat st {};
    const bool replacing = ::fstatat(folderFd_, targetName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // The owner first: a change of owner clears set-id bits, the mode then
    // puts them back. Only root may give a file away, and only a member may
    // give it a group; short of that the file is the writer's.
    if (replacing && ::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    const mode_t mode = replacing ? static_cast<mode_t>(st.st_mode & 07777) : newFileMode();
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    }
    // Only a rename replaces a file in one step, and it takes a name: the
    // unnamed file gets one only now.
    if (tempName_.empty()) {
        const std::string unnamed = procPath(fd_);
        tempName_ = underFreshName(pattern_, xs_, [&](const char* name) {
            return ::linkat(AT_FDCWD, unnamed.c_str(), folderFd_, name, AT_SYMLINK_FOLLOW) == 0;
        });
        if (tempName_.empty()) throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
        temp_ = folder_ / tempName_;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    if (cancelled && cancelled()) throw Cancelled();
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, targetName_.c_str()) != 0)
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    committed_ = true;
}

void AtomicOutput::commitDirect(const std::function<bool()>& cancelled)
{
    const std::string shown = target_.string();
    auto failed = [&](int error) { return Error(fmt::format("cannot write '{}': {}", shown, errnoText(error))); };
    // Without blocking, a FIFO that has no reader yet is refused (ENXIO):
    // it is waited for, as writers do, but a cancel still ends the wait.
    int out = -1;
    for (;;) {
        if (cancelled && cancelled()) throw Cancelled();
        out = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (out >= 0) break;
        if (errno != ENXIO && errno != EINTR) throw failed(errno);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    struct stat st {};
    int error = ::fstat(out, &st) != 0 ? errno : 0;
    if (error == 0 && !writtenDirectly(st.st_mode)) {
        ::close(out);
        throw Error(fmt::format("cannot write '{}': it is no longer a character device or FIFO", shown));
    }
    // A device is written as devices are, blocking.
    const bool fifo = S_ISFIFO(st.st_mode);
    if (error == 0 && !fifo) {
        const int flags = ::fcntl(out, F_GETFL);
        if (flags < 0 || ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    std::array<std::uint8_t, 1 << 16> buffer{};
    for (off_t at = 0; error == 0;) {
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        at += got;
        const std::span<const std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(got));
        error = fifo ? writeToFifo(out, piece, cancelled) : writeFully(out, piece.data(), piece.size());
    }
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == ECANCELED) throw Cancelled();
    if (error != 0) throw failed(error);
    committed_ = true;
}

}  // namespace fx::io
