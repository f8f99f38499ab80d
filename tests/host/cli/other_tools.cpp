/*
 * Runs external programs and turns what they write into strings or pixels for tests to compare
 * with. Each launch goes through runWaited, which blocks until the child is done; its callers
 * differ in PATH search, in where stdout goes and in how they report failure. magickRgb chains
 * three runs, the later two reading the intermediate file the first one wrote.
 */
#include "tests/host/cli/other_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fxtest {
namespace {

// Starts the program (searched on PATH when `searchPath`) with its stdout
// into `outPath` and its stderr discarded, and waits for it; its exit
// status, or -1 when it could not be started. `usage` hears what it used.
int runWaited(const std::vector<std::string>& args, const std::string& outPath, bool searchPath, rusage& usage)
{
    // The spawn calls want mutable char pointers, so they point into this copy, which must not
    // change until the spawn returns.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = searchPath ? ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // wait4 rather than waitpid, since it also fills in the resource usage of this one child.
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    // A child killed by a signal has no exit status and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runToolInto(const std::vector<std::string>& args, const std::string& outPath)
{
    rusage usage{};
    return runWaited(args, outPath, true, usage);
}

}  // namespace

int runMeasured(const std::vector<std::string>& args, long& peakKiB)
{
    rusage usage{};
    const int status = runWaited(args, "/dev/null", false, usage);
    // Linux reports ru_maxrss in KiB; it stays 0 when the program could not be started.
    peakKiB = usage.ru_maxrss;
    return status;
}

int runTool(const std::vector<std::string>& args)
{
    return runToolInto(args, "/dev/null");
}

std::string toolOutput(const std::vector<std::string>& args)
{
    const TempFolder scratch;
    const auto out = (scratch / "out.txt").string();
    if (runToolInto(args, out) != 0) throw std::runtime_error(args.front() + " failed");
    return fileBytes(out);
}

Pixels magickRgb(const std::filesystem::path& path, const std::vector<std::string>& options)
{
    const TempFolder scratch;
    const auto miff = (scratch / "magick.miff").string();
    const auto fail = [&](const char* step) {
        return std::runtime_error(std::string(step) + " failed on " + path.string());
    };
    // Its own format keeps every bit ImageMagick read; `stream` then gives
    // the samples as 8-bit values by ImageMagick's rounding.
    std::vector<std::string> args{"convert", path.string()};
    args.insert(args.end(), options.begin(), options.end());
    // The "miff:" prefix names the format outright, whatever the options before it.
    args.push_back("miff:" + miff);
    if (runTool(args) != 0) throw fail("convert");
    Pixels rgb;
    std::istringstream(toolOutput({"identify", "-format", "%w %h", miff})) >> rgb.width >> rgb.height;
    const auto raw = (scratch / "magick.rgb").string();
    if (runTool({"stream", "-map", "rgb", "-storage-type", "char", miff, raw}) != 0) throw fail("stream");
    rgb.bands = 3;
    const std::string bytes = fileBytes(raw);
    // The raw samples carry no header, so their count is the check: 48 x 32 pixels must give 4608
    // bytes.
    if (rgb.width <= 0 || bytes.size() != static_cast<std::size_t>(rgb.width) * rgb.height * 3) throw fail("reading");
    rgb.data.assign(bytes.begin(), bytes.end());
    return rgb;
}

Pixels asRgb(const Pixels& pixels)
{
    if (pixels.bands == 3) return pixels;
    Pixels rgb{pixels.width, pixels.height, 3, {}};
    rgb.data.reserve(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3);
    // Row by row, samples interleaved. With one or two bands, band 0 fills all three channels:
    // grey 90 with alpha 255 becomes 90, 90, 90.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            for (int b = 0; b < 3; ++b) rgb.data.push_back(pixels.at(x, y, pixels.bands <= 2 ? 0 : b));
    return rgb;
}

}  // namespace fxtest
