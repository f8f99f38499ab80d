// An output file written under a temporary name beside the target and
// renamed into place only when complete. Until commit() succeeds the target
// is untouched; the temporary is removed on every other path. The folder is
// held open, so creating, renaming and removing the temporary all happen in
// that folder even when its path changes meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace fx::io {

// The file an output path names: a symbolic link is followed to its target
// (a relative one from the link's folder), link after link, so the output
// replaces the target and the link stays. The file need not exist yet (a
// link may name a file to be made). Throws fx::io::Error on a loop.
std::filesystem::path followLinks(const std::filesystem::path& target);

// The checks on an output path that need no writing: its name fits the
// file system, its folder is there, is a folder and may be written, and the target is not
// a folder or a file we may not write (a read-only file is refused rather
// than silently replaced by the rename). Throws fx::io::Error.
void checkOutputTarget(const std::filesystem::path& target);

// Removes the temporaries that AtomicOutputs for `target` left behind when
// their process was killed outright (SIGKILL leaves it no chance to clean
// up): the files of its folder named as one of them is named. Only for a
// target that no other process is writing. Returns how many it removed.
int removeStaleTemporaries(const std::filesystem::path& target);

class AtomicOutput {
public:
    // Checks the target (checkOutputTarget), then creates the temporary
    // ".NAME.tmp-XXXXXX.EXT" exclusively in the folder of the file it names
    // (followLinks), or
    // ".fx-XXXXXX.EXT" (NAME shortened if need be) when the name would be
    // too long. The extension stays, so a saver chosen by suffix matches the
    // target. Throws fx::io::Error, also when the folder is not writable.
    explicit AtomicOutput(const std::filesystem::path& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // The temporary, open for reading and writing at offset 0.
    int fd() const { return fd_; }
    // Appends `bytes` to the temporary. Throws fx::io::Error (a full disk).
    void write(std::span<const std::uint8_t> bytes);

    // Flushes the temporary to disk, gives it the target's permissions (an
    // existing target's owner where permitted and its mode, else 0666 less
    // the umask) and renames it over the target (through its links). `cancelled` is asked once more just before the
    // rename. Throws fx::io::Error, or fx::io::Cancelled; the temporary is then removed and the target untouched.
    void commit(const std::function<bool()>& cancelled = {});

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::string targetName_;
    std::string tempName_;
    int folderFd_ = -1;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace fx::io
