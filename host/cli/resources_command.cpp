// fx resources EFFECT [--extract DIR]: lists the module's resources as the
// files they make, or writes those files into DIR (created when missing;
// files of the same names are replaced).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <system_error>
#include <vector>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/io/atomic_output.h"
#include "host/io/error.h"
#include "host/run/effect_list.h"
#include "tools/fxrc/resource_files.h"

namespace fx::cli {
namespace {

namespace fs = std::filesystem;

// The folders this run creates for DIR (it and any missing parents),
// removed again, when empty, unless the run succeeds.
class CreatedFolders {
public:
    explicit CreatedFolders(const fs::path& dir)
    {
        std::error_code ec;
        const auto status = fs::status(dir, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) throw CommandError(fmt::format("'{}': not a folder", shown(dir)));
            return;
        }
        for (fs::path missing = dir; !missing.empty() && !fs::exists(missing, ec); missing = missing.parent_path()) {
            created_.push_back(missing);
            if (missing == missing.parent_path()) break;
        }
        fs::create_directories(dir, ec);
        if (ec) {
            removeEmpty();
            throw CommandError(fmt::format("'{}': cannot create the folder ({})", shown(dir), ec.message()));
        }
    }
    ~CreatedFolders()
    {
        if (!kept_) removeEmpty();
    }
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    void keep() { kept_ = true; }

private:
    // Innermost first; fs::remove leaves a folder that is not empty.
    void removeEmpty() noexcept
    {
        std::error_code ec;
        for (const auto& folder : created_) fs::remove(folder, ec);
    }

    std::vector<fs::path> created_;
    bool kept_ = false;
};

// Every file is written in full under a temporary name before any is put in
// place, so a failure (a full disk) leaves the folder as it was.
void extract(const fs::path& dir, const std::vector<fxrc::ResourceFile>& files)
{
    CreatedFolders folders(dir);
    try {
        std::vector<std::unique_ptr<io::AtomicOutput>> outputs;
        for (const auto& file : files) io::checkOutputTarget(dir / file.name);
        for (const auto& file : files) {
            outputs.push_back(std::make_unique<io::AtomicOutput>(dir / file.name));
            outputs.back()->write(file.bytes);
        }
        for (const auto& output : outputs) output->commit();
    } catch (const io::Error& e) {
        throw fileError(e);
    }
    folders.keep();
    for (const auto& file : files) out("{}\n", shown(dir / file.name));
}

}  // namespace

void addResourcesCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("resources", "The resources as files (listed, or written with --extract)");
    auto effect = std::make_shared<std::string>();
    auto extractTo = std::make_shared<std::string>();
    cmd->add_option("effect", *effect, run::effectChoices())->required();
    cmd->add_option("--extract", *extractTo, "folder to write the files into (created when missing)");
    cmd->callback([effect, extractTo, &exitCode] {
        // Read as data: the resources are bytes of the file, and none of it runs.
        const auto files = fxrc::resourceFiles(readPluginFile(locatePlugin(*effect)).info().resources);
        if (extractTo->empty()) {
            for (const auto& file : files) out("{:<24} {:>6} bytes\n", escaped(file.name), file.bytes.size());
        } else {
            extract(fs::path(*extractTo), files);
        }
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
