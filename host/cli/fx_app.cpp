/*
 * Fills a caller's CLI::App with fx's description, version flag and subcommands, each add function
 * being handed the same exitCode.
 */
#include "host/cli/fx_app.h"

#include <CLI/CLI.hpp>

#include "host/cli/command.h"
#include "host/run/effect_list.h"

namespace fx::cli {

void defineFx(CLI::App& app, int& exitCode)
{
    app.description("fx: apply the " + run::effectTitles() + " effects to image files");
    // Exactly one subcommand per run: a command line without one is a parse error.
    app.require_subcommand(1);
    app.set_version_flag("--version", "fx " FX_VERSION, "print fx's version and exit");
    addApplyCommand(app, exitCode);
    addPanelCommand(app, exitCode);
    addHelpCommand(app, exitCode);
    addInfoCommand(app, exitCode);
    addResourcesCommand(app, exitCode);
    addServeCommand(app, exitCode);
}

}  // namespace fx::cli
