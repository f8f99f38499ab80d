// An output file written under a temporary name beside the target and
// renamed into place only when complete. Until commit() succeeds the target
// is untouched; the temporary is removed on every other path.
#pragma once

#include <filesystem>

namespace fx::io {

class AtomicOutput {
public:
    // Creates the temporary ".NAME.tmp-XXXXXX.EXT" exclusively in the
    // target's folder, keeping the extension so a saver chosen by suffix
    // matches the target. Throws fx::io::Error when the folder is missing,
    // not a folder or not writable, or the target is a folder.
    explicit AtomicOutput(const std::filesystem::path& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }

    // Flushes the temporary to disk, gives it the target's permissions (an
    // existing target's mode, else 0666 less the umask) and renames it over
    // the target. Throws fx::io::Error; the temporary is then removed.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace fx::io
