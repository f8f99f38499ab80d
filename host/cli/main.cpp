// fx: applies the image-effect plug-ins to image files.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cstdio>

#include "host/cli/command.h"
#include "platform/win16/host_api.h"

int main(int argc, char** argv)
{
    using namespace fx::cli;
    CLI::App app{"fx: apply the Wave, Stucco, Threshold and Wind effects to image files"};
    app.require_subcommand(1);
    int exitCode = kExitOk;
    addApplyCommand(app, exitCode);
    addPanelCommand(app, exitCode);
    addHelpCommand(app, exitCode);
    addInfoCommand(app, exitCode);
    addResourcesCommand(app, exitCode);

    // A plug-in's message boxes (its help text) are printed.
    win16::setMessageBoxHandler([](HWND, std::string_view text, std::string_view caption, UINT) -> INT {
        fmt::print("{}\n\n{}\n", caption, text);
        return IDOK;
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    } catch (const UsageError& e) {
        fmt::print(stderr, "fx: usage: {}\n", e.what());
        return kExitUsage;
    } catch (const CommandError& e) {
        fmt::print(stderr, "fx: error: {}\n", e.what());
        return kExitError;
    } catch (const std::exception& e) {
        fmt::print(stderr, "fx: error: {}\n", e.what());
        return kExitError;
    }
    return exitCode;
}
