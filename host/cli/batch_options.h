// The options that shape a batch beyond the settings of each image: where
// its inputs come from (--files-from, --shard), the outputs' format
// (--output-format, also for -o -) and whether existing outputs are kept
// (--no-clobber).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace fx::cli {

struct BatchOptionsLine {
    std::string outputFormat;
    bool noClobber = false;
    std::string filesFrom;
    std::string filesFrom0;
    std::string shard;
};

// --shard K/N: every N-th input, starting at input K (from 0).
struct Shard {
    std::uint64_t index = 0;
    std::uint64_t count = 1;
};

struct BatchSettings {
    std::string outputExtension;  // ".png", or "": the input's own
    bool noClobber = false;
    std::string filesFrom;      // a list of inputs, "-" for standard input, or ""
    bool nulSeparated = false;  // its names end with NUL bytes (--files-from0), not lines
    std::optional<Shard> shard;
};

// Adds the options to `apply`; --shard needs `outDir`.
void addBatchOptions(CLI::App& cmd, BatchOptionsLine& line, CLI::Option* outDir);

// The options' values, checked. Throws UsageError.
BatchSettings batchSettings(const BatchOptionsLine& line);

// "png", ".png" or "PNG" as the extension of a writable format (".png");
// throws UsageError for any other.
std::string outputExtension(std::string_view format);

// The inputs given, then those listed in --files-from (every line a path,
// CRLF taken as LF; empty lines skipped) or --files-from0 (NUL-ended paths),
// then only the shard's. Throws CommandError when the
// list cannot be read.
std::vector<std::filesystem::path> gatherInputs(const std::vector<std::string>& given, const BatchSettings& batch);

// Where a batch writes `input`: its file name in `outDir`, with the
// extension of --output-format when given.
std::filesystem::path batchOutput(const std::filesystem::path& input, const std::filesystem::path& outDir,
                                  const BatchSettings& batch);

}  // namespace fx::cli
