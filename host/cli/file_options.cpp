/*
 * Takes the file options from raw text to checked settings and back to text. addFileOptions() has
 * the parser fill plain strings and flags, so fileSettings() reads the numbers itself and reports
 * a malformed one as a UsageError that names its option. readOptions() and writeOptions() then
 * pick out what reading and writing an image need, and fileWorkerOptions() spells the settings out
 * again for a worker's command line. For the two read limits the command line wins over the
 * environment, and the environment over the default.
 */
#include "host/cli/file_options.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/cli/command.h"
#include "host/run/text_case.h"
#include "host/run/whole_number.h"

namespace fx::cli {

namespace {

constexpr const char* kAmountSyntax = "a whole number, optionally followed by K, M or G (times 1024, 1024^2, 1024^3)";

// "N", "NK", "NM" or "NG", at least 1.
std::optional<std::uint64_t> parseAmount(std::string_view text)
{
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k': unit = std::uint64_t{1} << 10; break;
        case 'M':
        case 'm': unit = std::uint64_t{1} << 20; break;
        case 'G':
        case 'g': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
    }
    // A unit other than 1 means that the last character was a suffix. "K" alone leaves an empty
    // text, which is refused below.
    if (unit != 1) text.remove_suffix(1);
    // Digits only, and far below what would wrap.
    constexpr std::uint64_t kLargest = std::uint64_t{1} << 50;
    // Refuses signs, spaces, points and a second suffix letter before the number is parsed: "-1",
    // "1.5M" and "10KB" all end here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Dividing the bound by the unit keeps the product at or below 2^50, so the multiplication
    // cannot wrap. With G the number may be at most 2^20, and "2G" gives 2 * 2^30 = 2147483648.
    const auto number = parseWholeIn<std::uint64_t>(text, 1, kLargest / unit);
    if (!number) return std::nullopt;
    return *number * unit;
}

// The option's value, else the environment's, else `fallback`.
std::uint64_t limitSetting(const char* option, const std::string& given, const char* variable, std::uint64_t fallback)
{
    // Empty text counts as not given, for the option as for the variable. The variable is not
    // looked at when the option has a value, so a malformed one fails only the runs that depend on
    // it.
    if (!given.empty()) {
        const auto value = parseAmount(given);
        if (!value) throw UsageError(fmt::format("{} '{}': expected {}", option, given, kAmountSyntax));
        return *value;
    }
    const char* set = std::getenv(variable);
    if (set == nullptr || *set == '\0') return fallback;
    const auto value = parseAmount(set);
    if (!value) throw UsageError(fmt::format("{} '{}': expected {}", variable, set, kAmountSyntax));
    return *value;
}

}  // namespace

void addFileOptions(CLI::App& cmd, FileOptionsLine& line)
{
    cmd.add_option("--page", line.page,
                   "the frame to read of an animated or multi-page input, from 0 (also as INPUT[N])")
        ->type_name("N");
    cmd.add_option("--frames", line.frames,
                   "all: apply the effect to every frame, written as frames of one file (GIF, WebP, TIFF output)")
        ->type_name(kAllFrames);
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
    // The empty braces stand for default limits, the same that a fresh FileSettings hands to
    // readLimits() in fileSettings().
    addLimitOptions(cmd, line.limitPixels, line.limitMemory, {});
}

void addLimitOptions(CLI::App& cmd, std::string& limitPixels, std::string& limitMemory, const io::ReadLimits& defaults)
{
    // The shifts turn the defaults into the units parseAmount() reads: 2^28 pixels show as 256M. A
    // default that is no whole multiple of its unit would show rounded down.
    cmd.add_option("--limit-pixels", limitPixels,
                   fmt::format("refuse an input of more pixels (default {}M; also {})", defaults.maxPixels >> 20,
                               kLimitPixelsVariable))
        ->type_name("N");
    cmd.add_option("--limit-memory", limitMemory,
                   fmt::format("refuse an input whose reading needs more memory (default {}G; also {})",
                               defaults.maxBytes >> 30, kLimitMemoryVariable))
        ->type_name("BYTES");
}

io::ReadLimits readLimits(const std::string& limitPixels, const std::string& limitMemory,
                          const io::ReadLimits& defaults)
{
    return {.maxPixels = limitSetting("--limit-pixels", limitPixels, kLimitPixelsVariable, defaults.maxPixels),
            .maxBytes = limitSetting("--limit-memory", limitMemory, kLimitMemoryVariable, defaults.maxBytes)};
}

FileSettings fileSettings(const FileOptionsLine& line)
{
    FileSettings settings;
    if (!line.page.empty()) {
        constexpr int kMostFrames = 999999;
        // The optional keeps "no page chosen" apart from page 0, which is a valid choice.
        settings.page = parseWholeIn<int>(line.page, 0, kMostFrames);
        if (!settings.page) throw UsageError(fmt::format("--page: {}", wholeProblem(line.page, 0, kMostFrames)));
    }
    if (!line.frames.empty()) {
        if (line.frames != kAllFrames)
            throw UsageError(fmt::format("--frames '{}': expected {}", line.frames, kAllFrames));
        // Needs --page parsed already. The test is whether a page was given, not its number, so
        // --page 0 conflicts with --frames all too.
        if (settings.page) throw UsageError("--frames all and --page: choose every frame or one");
        settings.allFrames = true;
    }
    settings.autoOrient = !line.noAutoOrient;
    if (!line.quality.empty()) {
        settings.save.quality = parseWholeIn<int>(line.quality, 1, 100);
        if (!settings.save.quality) throw UsageError(fmt::format("--quality: {}", wholeProblem(line.quality, 1, 100)));
    }
    settings.save.lossless = line.lossless;
    if (settings.save.lossless && settings.save.quality)
        throw UsageError("--lossless and --quality cannot be used together");
    // Only the case is evened out here, so "NONE" and "none" are the same setting; the word itself
    // is not checked in this function.
    settings.save.compression = lowerCase(line.compression);
    // The limits passed in are still the defaults; the result then replaces them.
    settings.limits = readLimits(line.limitPixels, line.limitMemory, settings.limits);
    return settings;
}

void checkOutputSettings(const FileSettings& settings, const std::filesystem::path& output,
                         const std::string& extension)
{
    try {
        // A standard output has no extension to tell the format by, so a made-up name such as
        // "output.png" takes its place, and the output as given goes along as the last argument.
        if (extension.empty())
            io::checkSaveSettings(output, settings.save);
        else
            io::checkSaveSettings("output" + extension, settings.save, output.string());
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

// allFrames has no counterpart among the options filled here, so a caller that wants every frame
// has to act on that setting itself.
io::ReadOptions readOptions(const FileSettings& settings, io::RequestedFormat format)
{
    io::ReadOptions options;
    options.format = format;
    options.page = settings.page;
    options.autoOrient = settings.autoOrient;
    options.limits = settings.limits;
    return options;
}

// The inverse of fileSettings(): a setting is left out only where leaving it out gives the same
// result. Page 0 is therefore still written, as --page=0. A new field in FileSettings needs a line
// here too, or workers run without it.
std::vector<std::string> fileWorkerOptions(const FileSettings& settings)
{
    std::vector<std::string> options;
    if (settings.page) options.push_back(fmt::format("--page={}", *settings.page));
    if (settings.allFrames) options.push_back(fmt::format("--frames={}", kAllFrames));
    if (!settings.autoOrient) options.emplace_back("--no-auto-orient");
    if (settings.save.quality) options.push_back(fmt::format("--quality={}", *settings.save.quality));
    if (settings.save.lossless) options.emplace_back("--lossless");
    if (!settings.save.compression.empty()) options.push_back("--compression=" + settings.save.compression);
    // Both limits are written even when they are the defaults, since a worker would otherwise fall
    // back to its environment. They go as plain numbers without a suffix, which parseAmount()
    // reads back unchanged from 1 up to 2^50.
    options.push_back(fmt::format("--limit-pixels={}", settings.limits.maxPixels));
    options.push_back(fmt::format("--limit-memory={}", settings.limits.maxBytes));
    return options;
}

}  // namespace fx::cli
