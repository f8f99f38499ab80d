#include "host/cli/batch_options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/io/format_allow_list.h"
#include "host/run/text_case.h"
#include "host/run/whole_number.h"

namespace fx::cli {
namespace {

Shard parseShard(std::string_view text)
{
    const auto slash = text.find('/');
    // Builds the exception without throwing it; the callers throw.
    const auto bad = [&](std::string_view why) {
        return UsageError(
            fmt::format("--shard '{}': {} (expected K/N, the K-th of N shards from 0, e.g. 0/4)", text, why));
    };
    if (slash == std::string_view::npos) throw bad("no '/'");
    // With K and N capped at 2^40, the stepping index in gatherInputs cannot wrap around 64 bits.
    constexpr std::uint64_t kMost = std::uint64_t{1} << 40;
    const auto index = parseWholeIn<std::uint64_t>(text.substr(0, slash), 0, kMost);
    const auto count = parseWholeIn<std::uint64_t>(text.substr(slash + 1), 1, kMost);
    if (!count) throw bad(fmt::format("N {}", wholeProblem(text.substr(slash + 1), 1, kMost)));
    if (!index) throw bad(fmt::format("K {}", wholeProblem(text.substr(0, slash), 0, kMost)));
    // Shards count from 0, so with N = 4 the last one is 3/4, and 4/4 is refused.
    if (*index >= *count) throw bad(fmt::format("K is {} but must be below N, {}", *index, *count));
    return {*index, *count};
}

// Every line is a name (a CRLF line end as an LF one), empty lines skipped;
// with `nul` the names end with NUL bytes instead, and may hold anything.
void readList(std::istream& in, const std::string& shownList, bool nul, std::vector<std::filesystem::path>& inputs)
{
    errno = 0;
    for (std::string line; std::getline(in, line, nul ? '\0' : '\n');) {
        if (!nul && line.ends_with('\r')) line.pop_back();
        if (!line.empty()) inputs.emplace_back(line);
        errno = 0;
    }
    if (in.bad())
        throw CommandError(fmt::format("'{}': cannot read the list of inputs ({})", shownList,
                                       std::strerror(errno != 0 ? errno : EIO)));
}

}  // namespace

void addBatchOptions(CLI::App& cmd, BatchOptionsLine& line, CLI::Option* outDir)
{
    cmd.add_option("--output-format", line.outputFormat,
                   "write this format (an extension: png, jpg, tif, ...), whatever the output's name (default: the "
                   "output's extension; with -o -, the input's format)")
        ->type_name("EXT")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text.empty() ? std::string("an empty format (give an extension: png, jpg, tif, ...)")
                                    : std::string();
            },
            ""));
    cmd.add_flag("--no-clobber", line.noClobber, "keep an output that exists: its input is skipped");
    auto* lines = cmd.add_option("--files-from", line.filesFrom,
                                 "read more inputs from LIST, every line a path ('-': standard input)")
                      ->type_name("LIST");
    cmd.add_option("--files-from0", line.filesFrom0,
                   "read more inputs from LIST, each path ended by a NUL byte (names may hold newlines)")
        ->type_name("LIST")
        ->excludes(lines);
    cmd.add_option("--shard", line.shard,
                   "with --out-dir: only every N-th input, starting at input K (from 0), as an indexed job of N")
        ->type_name("K/N")
        ->needs(outDir);
}

std::string outputExtension(std::string_view format)
{
    std::string extension = lowerCase(format);
    if (!extension.starts_with('.')) extension.insert(0, ".");
    if (extension.size() < 2 || !io::saverForExtension(extension))
        throw UsageError(
            fmt::format("--output-format '{}': no such format (fx writes {})", format, io::writableExtensionsText()));
    return extension;
}

BatchSettings batchSettings(const BatchOptionsLine& line)
{
    BatchSettings batch;
    if (!line.outputFormat.empty()) batch.outputExtension = outputExtension(line.outputFormat);
    batch.noClobber = line.noClobber;
    batch.filesFrom = line.filesFrom0.empty() ? line.filesFrom : line.filesFrom0;
    batch.nulSeparated = !line.filesFrom0.empty();
    if (!line.shard.empty()) batch.shard = parseShard(line.shard);
    return batch;
}

std::vector<std::filesystem::path> gatherInputs(const std::vector<std::string>& given, const BatchSettings& batch)
{
    std::vector<std::filesystem::path> all(given.begin(), given.end());
    if (batch.filesFrom == "-") {
        readList(std::cin, "-", batch.nulSeparated, all);
    } else if (!batch.filesFrom.empty()) {
        std::ifstream list(batch.filesFrom);
        if (!list)
            throw CommandError(fmt::format("'{}': cannot read the list of inputs ({})", escaped(batch.filesFrom),
                                           std::strerror(errno)));
        readList(list, escaped(batch.filesFrom), batch.nulSeparated, all);
    }
    if (!batch.shard) return all;
    std::vector<std::filesystem::path> shard;
    for (std::uint64_t i = batch.shard->index; i < all.size(); i += batch.shard->count)
        shard.push_back(all[static_cast<std::size_t>(i)]);
    return shard;
}

std::filesystem::path batchOutput(const std::filesystem::path& input, const std::filesystem::path& outDir,
                                  const BatchSettings& batch)
{
    // The input's folders are dropped and only the last extension changes: in/a.b.png with ".jpg"
    // and the folder out gives out/a.b.jpg.
    std::filesystem::path name = input.filename();
    if (!batch.outputExtension.empty()) name.replace_extension(batch.outputExtension);
    return outDir / name;
}

}  // namespace fx::cli
