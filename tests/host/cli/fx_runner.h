// Running the real fx binary from a test, and the small image files the
// tests feed it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fxtest {

struct RunResult {
    int exitCode = -1;  // 128 + signal when killed
    bool timedOut = false;  // killed for running past its time (FxProcess::wait's limit)
    std::string out;
    std::string err;
};

// Where fx's stdout and stderr go: a file opened for writing (such as
// /dev/full), or, when empty, a pipe the test reads. Its stdin: a file
// opened for reading, or, when empty, the test's own.
struct Streams {
    std::string outPath;
    std::string errPath;
    std::string inPath;
};

// Runs FX_BINARY (or another fx: `binary`) with `args` and waits for it.
RunResult runFx(const std::vector<std::string>& args, const Streams& streams = {},
                const std::string& binary = FX_BINARY);

// A running fx whose stderr can be waited on.
class FxProcess {
public:
    explicit FxProcess(const std::vector<std::string>& args, const Streams& streams = {},
                       const std::string& binary = FX_BINARY);
    ~FxProcess();
    FxProcess(const FxProcess&) = delete;
    FxProcess& operator=(const FxProcess&) = delete;

    // Reads stderr until it holds `text` or the time runs out.
    bool waitForErr(const std::string& text, int timeoutMs);
    // Reads stderr until `seen` says yes of what came so far, or the time runs out.
    bool waitForErrUntil(const std::function<bool(const std::string& err)>& seen, int timeoutMs);
    void signal(int sig);
    RunResult wait();
    // The same, but a process still running after `limit` is killed
    // (SIGKILL), and the result says it timed out: a hang fails the test
    // rather than stopping it.
    RunResult wait(std::chrono::milliseconds limit);
    pid_t pid() const { return pid_; }

private:
    void drain(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    RunResult result_;
};

// The same, killed when it runs past `limit` (RunResult::timedOut).
RunResult runFxWithin(std::chrono::milliseconds limit, const std::vector<std::string>& args,
                      const Streams& streams = {});

// Whether process `pid` holds open a file in `folder` (not the folder
// itself), named or unnamed, within `patience`: it is writing its output
// there.
bool writesInto(pid_t pid, const std::filesystem::path& folder, std::chrono::milliseconds patience);

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names of the files in it, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Interleaved 8-bit samples.
struct Pixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<std::uint8_t> data;

    std::uint8_t at(int x, int y, int band) const
    {
        return data[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(bands) +
                    static_cast<std::size_t>(band)];
    }
    std::uint8_t& at(int x, int y, int band)
    {
        return data[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(bands) +
                    static_cast<std::size_t>(band)];
    }
};

// A test pattern: every channel takes values across 0..255.
Pixels pattern(int width, int height, int bands);

// Writes through libvips, in the format the extension names.
void writeImage(const std::filesystem::path& path, const Pixels& pixels);
// Reads through libvips, 8-bit samples as stored.
Pixels readImage(const std::filesystem::path& path);

// Whether the file carries an ICC profile (as libvips reads it).
bool hasIccProfile(const std::filesystem::path& path);

// Writes as writeImage does, with `xmp` as the file's XMP packet.
void writeImageWithXmp(const std::filesystem::path& path, const Pixels& pixels, const std::string& xmp);
// The file's XMP packet as libvips reads it; empty when it has none.
std::string xmpOf(const std::filesystem::path& path);

// A PNG of noise, stored without compression: quick to make and to read,
// slow to write again compressed, so fx is caught writing it.
void writeNoisePng(const std::filesystem::path& path, int side);

std::string fileBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace fxtest
