// fx resources EFFECT [--extract DIR]: lists the module's resources as the
// files they make, or writes those files into DIR (created when missing;
// files of the same names are replaced).
#include <CLI/CLI.hpp>

#include <system_error>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/io/atomic_output.h"
#include "host/io/error.h"
#include "tools/fxrc/resource_files.h"

namespace fx::cli {
namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed into place, so a failed write leaves
// no partial file.
void writeFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    try {
        io::AtomicOutput output(target);
        output.write(bytes);
        output.commit();
    } catch (const io::Error& e) {
        throw CommandError(e.what());
    }
}

// A target that cannot be written (a folder in its way) would stop the run
// half way; every one is checked before anything is written.
void checkTargets(const fs::path& dir, const std::vector<fxrc::ResourceFile>& files)
{
    for (const auto& file : files) {
        try {
            io::checkOutputTarget(dir / file.name);
        } catch (const io::Error& e) {
            throw CommandError(e.what());
        }
    }
}

void prepareFolder(const fs::path& dir)
{
    std::error_code ec;
    auto status = fs::status(dir, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) throw CommandError(shown(dir) + ": not a folder");
        return;
    }
    fs::create_directories(dir, ec);
    if (ec) throw CommandError(shown(dir) + ": cannot create the folder: " + ec.message());
}

}  // namespace

void addResourcesCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("resources", "The resources as files (listed, or written with --extract)");
    auto effect = std::make_shared<std::string>();
    auto extract = std::make_shared<std::string>();
    cmd->add_option("effect", *effect, "wave, stucco, threshold, wind or a plug-in file")->required();
    cmd->add_option("--extract", *extract, "folder to write the files into (created when missing)");
    cmd->callback([effect, extract, &exitCode] {
        const auto files = fxrc::resourceFiles(loadPlugin(locatePlugin(*effect))->info().resources);
        if (extract->empty()) {
            for (const auto& file : files) out("{:<24} {:>6} bytes\n", escaped(file.name), file.bytes.size());
        } else {
            const fs::path dir(*extract);
            prepareFolder(dir);
            checkTargets(dir, files);
            for (const auto& file : files) {
                writeFile(dir / file.name, file.bytes);
                out("{}\n", shown(dir / file.name));
            }
        }
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
