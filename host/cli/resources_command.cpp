// fx resources EFFECT [--extract DIR]: lists the module's resources as the
// files they make, or writes those files into DIR (created when missing;
// files of the same names are replaced).
#include <CLI/CLI.hpp>

#include <fstream>
#include <system_error>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "tools/fxrc/resource_files.h"

namespace fx::cli {
namespace {

namespace fs = std::filesystem;

fs::path temporaryOf(const fs::path& target)
{
    fs::path temp = target;
    temp += ".fx-tmp";
    return temp;
}

// Written beside the target and renamed into place, so a failed write leaves
// no partial file.
void writeFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    const fs::path temp = temporaryOf(target);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw CommandError(shown(target) + ": cannot write");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw CommandError(shown(target) + ": cannot write");
    }
}

// A folder in the way of a target or of its temporary would stop the run
// half way; every one is checked before anything is written.
void checkTargets(const fs::path& dir, const std::vector<fxrc::ResourceFile>& files)
{
    for (const auto& file : files) {
        for (const auto& path : {dir / file.name, temporaryOf(dir / file.name)}) {
            std::error_code ec;
            const auto status = fs::symlink_status(path, ec);
            if (ec && ec != std::errc::no_such_file_or_directory)
                throw CommandError(shown(path) + ": cannot write: " + ec.message());
            if (fs::is_directory(status)) throw CommandError(shown(path) + ": cannot write: it is a folder");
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
