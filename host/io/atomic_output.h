// An output file that appears complete or not at all. A regular file (or a
// new one) is written as an unnamed file in the target's folder where the
// file system allows, else under a temporary name there, and put in place
// by a rename only when complete: until commit() succeeds the target is
// untouched, and a process killed outright leaves nothing behind (the
// unnamed file) or a temporary that removeStaleTemporaries finds. The folder
// is held open, so every step happens in that folder even when its path
// changes meanwhile. A character device or a FIFO (/dev/null, a pipe) cannot
// be replaced: it is written directly, with what was kept in memory until
// commit().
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

// The checks on an output path that need no writing. A character device or
// a FIFO (through links) must be writable. Any other target: its name fits
// the file system, its folder is there, is a folder and may be written, and
// the target is not a folder, a block device, a socket or a file we may not
// write (a read-only file is refused rather than silently replaced by the
// rename). Throws fx::io::Error.
void checkOutputTarget(const std::filesystem::path& target);

// Removes the temporaries that AtomicOutputs for `target` left behind when
// their process was killed outright (SIGKILL leaves it no chance to clean
// up): the files of its folder named as one of them is named. Only for a
// target that no other process is writing. Returns how many it removed.
int removeStaleTemporaries(const std::filesystem::path& target);

class AtomicOutput {
public:
    // How a replacing output holds its bytes until commit().
    enum class Temporary {
        Unnamed,  // an unnamed file where the file system has them, else Named
        Named,    // always a named temporary
    };

    // Checks the target (checkOutputTarget). For a character device or a
    // FIFO, keeps the bytes in memory. Otherwise creates the temporary in
    // the folder of the file the target names (followLinks): unnamed, or
    // exclusively as ".NAME.tmp-XXXXXX.EXT", ".fx-XXXXXX.EXT" (NAME
    // shortened if need be) when the name would be too long. The extension
    // stays, so a saver chosen by suffix matches the target. Throws
    // fx::io::Error, also when the folder is not writable.
    explicit AtomicOutput(const std::filesystem::path& target, Temporary temporary = Temporary::Unnamed);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // Whether the target is a character device or a FIFO, written directly.
    bool direct() const { return direct_; }
    // The named temporary; empty while the bytes have no name.
    const std::filesystem::path& tempPath() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // Where the bytes go until commit(), open for reading and writing at
    // offset 0.
    int fd() const { return fd_; }
    // Appends `bytes`. Throws fx::io::Error (a full disk).
    void write(std::span<const std::uint8_t> bytes);

    // A replacing output: flushes the temporary to disk, gives it the
    // target's permissions (an existing target's owner where permitted and
    // its mode, else 0666 less the umask) and renames it over the target
    // (through its links); an unnamed one gets its temporary name just
    // before. A direct output: opens the target for writing (a FIFO waits
    // for its reader) and writes every byte to it. `cancelled` is asked once
    // more before the target is touched. Throws fx::io::Error, or
    // fx::io::Cancelled; the temporary is then removed and the target
    // untouched.
    void commit(const std::function<bool()>& cancelled = {});

private:
    void commitDirect(const std::function<bool()>& cancelled);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path temp_;
    std::string targetName_;
    std::string pattern_;  // of the temporary's name, its six X's at xs_
    std::size_t xs_ = 0;
    std::string tempName_;
    int folderFd_ = -1;
    int fd_ = -1;
    bool direct_ = false;
    bool committed_ = false;
};

}  // namespace fx::io
