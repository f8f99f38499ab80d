// fx info EFFECT|FILE: the module's identity, exports and resources.
#include <CLI/CLI.hpp>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/cli/module_text.h"
#include "host/run/effect_list.h"

namespace fx::cli {

void addInfoCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("info", "Module identity, exports with ordinals, resources");
    auto effect = std::make_shared<std::string>();
    cmd->add_option("effect", *effect, run::effectChoices())->required();
    cmd->callback([effect, &exitCode] {
        // Read as data: showing a file runs none of it.
        writeOut(moduleText(readPluginFile(locatePlugin(*effect)).info()));
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
