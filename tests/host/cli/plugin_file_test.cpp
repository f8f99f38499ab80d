// A plug-in file read as data shows exactly what the loaded plug-in shows:
// fx info and fx resources print the same whether they load it or not.
#include <gtest/gtest.h>

#include <string>

#include "host/cli/command.h"
#include "host/cli/module_text.h"
#include "host/run/effect_list.h"
#include "tools/fxrc/resource_files.h"

namespace fx::cli {
namespace {

TEST(PluginFileTest, ReadsWhatTheLoadedPluginShowsForEveryEffect)
{
    std::vector<std::string> files{PROBE_PLUGIN_PATH};
    for (const run::KnownEffect& known : run::knownEffects())
        files.push_back(std::string(FX_PLUGIN_DIR) + "/" + std::string(known.name) + ".so");
    ASSERT_GT(files.size(), 1u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const PluginFile read = readPluginFile(file);
        const auto loaded = loadPlugin(file);
        EXPECT_EQ(moduleText(read.info()), moduleText(loaded->info()));
        const auto readFiles = fxrc::resourceFiles(read.info().resources);
        const auto loadedFiles = fxrc::resourceFiles(loaded->info().resources);
        ASSERT_EQ(readFiles.size(), loadedFiles.size());
        for (std::size_t i = 0; i < readFiles.size(); ++i) {
            EXPECT_EQ(readFiles[i].name, loadedFiles[i].name);
            EXPECT_EQ(readFiles[i].bytes, loadedFiles[i].bytes) << readFiles[i].name;
        }
    }
}

}  // namespace
}  // namespace fx::cli
