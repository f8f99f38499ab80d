#include "host/io/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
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

AtomicOutput::AtomicOutput(const std::filesystem::path& given) : target_(given)
{
    checkOutputTarget(given);
    const std::string shown = given.string();
    const std::filesystem::path target = followLinks(given);
    const auto folder = folderOf(target);
    const std::string extension = target.extension().string();
    const std::string pattern = temporaryName(target.stem().string(), extension, nameMaxIn(folder));
    if (pattern.empty()) throw Error(fmt::format("cannot write '{}': its extension is too long", shown));
    auto refused = [&](int error) {
        if (error == EACCES || error == EPERM || error == EROFS)
            return Error(
                fmt::format("cannot write '{}': no permission to write in folder '{}'", shown, folder.string()));
        return Error(fmt::format("cannot write '{}': {}", shown, errnoText(error)));
    };
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw refused(errno);
    targetName_ = target.filename().string();

    // The X's of the pattern become random letters; O_EXCL makes the file ours alone.
    std::random_device random;
    const std::size_t xs = pattern.size() - extension.size() - 6;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string name = pattern;
        for (std::size_t i = 0; i < 6; ++i) name[xs + i] = kLetters[random() % kLetters.size()];
        fd_ = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            tempName_ = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        ::close(folderFd_);
        throw refused(error);
    }
    temp_ = folder / tempName_;
}

AtomicOutput::~AtomicOutput()
{
    if (fd_ >= 0) ::close(fd_);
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
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    if (cancelled && cancelled()) throw Cancelled();
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, targetName_.c_str()) != 0)
        throw Error(fmt::format("cannot write '{}': {}", shown, errnoText(errno)));
    committed_ = true;
}

}  // namespace fx::io
