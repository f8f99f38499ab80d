// The pieces every fx subcommand shares: locating plug-ins, reporting
// errors, exit codes.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/core/plugin.h"
#include "host/io/error.h"

namespace CLI {
class App;
}

namespace fx::cli {

enum ExitCode : int { kExitOk = 0, kExitError = 1, kExitUsage = 2, kExitCancelled = 130 };

// An input, output or processing error: exit 1 with "fx: error: <what>".
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A usage error found after parsing (exit 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An image file error, in fx's one style ("'PATH': what (reason)").
CommandError fileError(const io::Error& error);

// Set in fx's environment to the id of the process it ends with: a batch's,
// for its workers, or any other front end's that starts fx.
inline constexpr const char* kBatchParentVariable = "FX_BATCH_PARENT";
// Set in a batch worker's environment to its end of the channel to the batch.
inline constexpr const char* kBatchChannelVariable = "FX_BATCH_CHANNEL";

// The plug-in folder that belongs to this fx binary: where the install puts
// the plug-ins relative to where it puts fx (<prefix>/lib/fx).
std::filesystem::path ownPluginFolder();
// Whether EFFECT is a plug-in file's path (a slash or an extension) rather
// than an effect's name.
bool namesAFile(const std::string& effect);
// An effect's name as fx looks it up: case does not matter.
std::string effectName(const std::string& effect);
// EFFECT (a name in any case, or a path) to the plug-in file. A name the
// build knows but that is not found is "not installed" (CommandError), any
// other "unknown" (UsageError, with the near name when there is one).
std::filesystem::path locatePlugin(const std::string& effect);
// Why the plug-in in `file` is refused, as loadPlugin says it.
CommandError refusedPlugin(const std::filesystem::path& file, const PluginError& error);
// The plug-in in `file`, loaded; one that cannot be loaded is a CommandError.
std::unique_ptr<Plugin> loadPlugin(const std::filesystem::path& file);
// The plug-in in `file` read as data, none of its code run; refused as
// loadPlugin refuses it.
PluginFile readPluginFile(const std::filesystem::path& file);

// Each subcommand adds itself to the app; the callback it sets runs the command
// and returns the exit code through `exitCode`.
void addInfoCommand(CLI::App& app, int& exitCode);
void addResourcesCommand(CLI::App& app, int& exitCode);
void addPanelCommand(CLI::App& app, int& exitCode);
void addHelpCommand(CLI::App& app, int& exitCode);
void addApplyCommand(CLI::App& app, int& exitCode);
void addServeCommand(CLI::App& app, int& exitCode);

}  // namespace fx::cli
