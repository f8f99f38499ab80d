// fx panel EFFECT: the settings panel, after its own initialisation, as a tree.
#include <CLI/CLI.hpp>

#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/cli/panel_print.h"
#include "host/cli/panel_session.h"
#include "host/run/effect_list.h"

namespace fx::cli {

void addPanelCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("panel", "The settings panel as a tree: ids, classes, texts, states, ranges");
    auto effect = std::make_shared<std::string>();
    cmd->add_option("effect", *effect, run::effectChoices())->required();
    cmd->callback([effect, &exitCode] {
        const EffectSession session = openPanel(*effect);
        writeOut(panelText(session.panel()));
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
