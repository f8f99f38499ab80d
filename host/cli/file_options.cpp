#include "host/cli/file_options.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/whole_number.h"

namespace fx::cli {

void addFileOptions(CLI::App& cmd, FileOptionsLine& line)
{
    cmd.add_option("--page", line.page,
                   "the frame to read of an animated or multi-page input, from 0 (also as INPUT[N])")
        ->type_name("N");
    cmd.add_flag("--no-auto-orient", line.noAutoOrient,
                 "keep the pixels as stored and their EXIF orientation (default: turn the picture upright first)");
}

FileSettings fileSettings(const FileOptionsLine& line)
{
    FileSettings settings;
    if (!line.page.empty()) {
        constexpr int kMostFrames = 999999;
        settings.page = parseWholeIn<int>(line.page, 0, kMostFrames);
        if (!settings.page) throw UsageError(fmt::format("--page: {}", wholeProblem(line.page, 0, kMostFrames)));
    }
    settings.autoOrient = !line.noAutoOrient;
    return settings;
}

io::ReadOptions readOptions(const FileSettings& settings, io::RequestedFormat format)
{
    io::ReadOptions options;
    options.format = format;
    options.page = settings.page;
    options.autoOrient = settings.autoOrient;
    return options;
}

std::vector<std::string> fileWorkerOptions(const FileSettings& settings)
{
    std::vector<std::string> options;
    if (settings.page) options.push_back(fmt::format("--page={}", *settings.page));
    if (!settings.autoOrient) options.emplace_back("--no-auto-orient");
    return options;
}

}  // namespace fx::cli
