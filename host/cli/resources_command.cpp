// fx resources EFFECT [--extract DIR]: lists the module's resources as the
// files they make, or writes those files into DIR (created when missing;
// files of the same names are replaced).
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <fstream>
#include <system_error>

#include "host/cli/command.h"
#include "host/core/plugin.h"
#include "tools/fxrc/resource_files.h"

namespace fx::cli {
namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed into place, so a failed write leaves
// no partial file.
void writeFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    fs::path temp = target;
    temp += ".fx-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw CommandError(target.string() + ": cannot write");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw CommandError(target.string() + ": cannot write");
    }
}

void prepareFolder(const fs::path& dir)
{
    std::error_code ec;
    auto status = fs::status(dir, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) throw CommandError(dir.string() + ": not a folder");
        return;
    }
    fs::create_directories(dir, ec);
    if (ec) throw CommandError(dir.string() + ": cannot create the folder: " + ec.message());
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
        auto path = locatePlugin(*effect);
        std::vector<fxrc::ResourceFile> files;
        try {
            Plugin plugin(path);
            files = fxrc::resourceFiles(plugin.info().resources);
        } catch (const PluginError& e) {
            throw CommandError(e.what());
        }
        if (extract->empty()) {
            for (const auto& file : files) fmt::print("{:<24} {:>6} bytes\n", file.name, file.bytes.size());
        } else {
            const fs::path dir(*extract);
            prepareFolder(dir);
            for (const auto& file : files) {
                writeFile(dir / file.name, file.bytes);
                fmt::print("{}\n", (dir / file.name).string());
            }
        }
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
