// The options of fx apply that say how image files are read and written,
// parsed and checked apart from the effect's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/io/image_file.h"

namespace CLI {
class App;
}

namespace fx::cli {

struct FileSettings {
    std::optional<int> page;  // --page N
    bool allFrames = false;   // --frames all
    bool autoOrient = true;   // not --no-auto-orient
    io::SaveSettings save;    // --quality, --lossless, --compression
    io::ReadLimits limits;    // --limit-pixels, --limit-memory, or their settings in the environment
};

// The environment settings of the read limits, as the options do.
inline constexpr const char* kLimitPixelsVariable = "FX_LIMIT_PIXELS";
inline constexpr const char* kLimitMemoryVariable = "FX_LIMIT_MEMORY";

// --frames's one value: every frame.
inline constexpr const char* kAllFrames = "all";

// The options as given on the command line.
struct FileOptionsLine {
    std::string page;
    std::string frames;
    bool noAutoOrient = false;
    std::string quality;
    bool lossless = false;
    std::string compression;
    std::string limitPixels;
    std::string limitMemory;
};

void addFileOptions(CLI::App& cmd, FileOptionsLine& line);

// --limit-pixels and --limit-memory alone (fx serve), `defaults` named in
// their help.
void addLimitOptions(CLI::App& cmd, std::string& limitPixels, std::string& limitMemory, const io::ReadLimits& defaults);
// Their values, else the environment's settings, else `defaults`. Throws
// UsageError naming the option or variable on a malformed value.
io::ReadLimits readLimits(const std::string& limitPixels, const std::string& limitMemory,
                          const io::ReadLimits& defaults);

// Throws UsageError naming the option on a malformed value.
FileSettings fileSettings(const FileOptionsLine& line);

// How `input` is read under `settings` in `format`.
io::ReadOptions readOptions(const FileSettings& settings, io::RequestedFormat format);

// The output settings against the format of `output`; throws UsageError
// when they do not fit it. `extension` (".png") names the format of a
// standard output "-".
void checkOutputSettings(const FileSettings& settings, const std::filesystem::path& output,
                         const std::string& extension = {});

// How the output is written under `settings`.
io::WriteOptions writeOptions(const FileSettings& settings, bool strip);

// The options that give a batch worker the same settings, NAME=VALUE.
std::vector<std::string> fileWorkerOptions(const FileSettings& settings);

}  // namespace fx::cli
