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
    cmd.add_option("--quality", line.quality,
                   fmt::format("JPEG, WebP, HEIF or AVIF quality 1..100 (default {}; HEIF and AVIF: libvips's)",
                               io::kDefaultQuality))
        ->type_name("Q");
    cmd.add_flag("--lossless", line.lossless,
                 "WebP without loss (default: so when the input was stored without loss and no --quality is given)");
    cmd.add_option("--compression", line.compression,
                   fmt::format("TIFF: {} (default none); PNG: a level 0..9 (default 6)", io::kTiffCompressions))
        ->type_name("HOW");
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
    if (!line.quality.empty()) {
        settings.save.quality = parseWholeIn<int>(line.quality, 1, 100);
        if (!settings.save.quality) throw UsageError(fmt::format("--quality: {}", wholeProblem(line.quality, 1, 100)));
    }
    settings.save.lossless = line.lossless;
    settings.save.compression = line.compression;
    return settings;
}

void checkOutputSettings(const FileSettings& settings, const std::filesystem::path& output)
{
    try {
        io::checkSaveSettings(output, settings.save);
    } catch (const io::Error& e) {
        throw UsageError(e.what());
    }
}

io::WriteOptions writeOptions(const FileSettings& settings, bool strip)
{
    io::WriteOptions options;
    options.strip = strip;
    options.save = settings.save;
    return options;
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
    if (settings.save.quality) options.push_back(fmt::format("--quality={}", *settings.save.quality));
    if (settings.save.lossless) options.emplace_back("--lossless");
    if (!settings.save.compression.empty()) options.push_back("--compression=" + settings.save.compression);
    return options;
}

}  // namespace fx::cli
