// fx help EFFECT: presses the panel's help button; the message box it opens
// is printed by fx's message box handler (caption, blank line, text).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "framework/panel/panel_ids.h"
#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/cli/panel_session.h"
#include "host/run/effect_list.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"

namespace fx::cli {

void addHelpCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("help", "The help text, as the help button shows it (no EFFECT: fx's own help)");
    auto effect = std::make_shared<std::string>();
    cmd->add_option("effect", *effect, run::effectChoices());
    cmd->callback([effect, &app, &exitCode] {
        if (effect->empty()) {
            // app.help() would show the selected command's help: this one's.
            writeOut(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
            exitCode = kExitOk;
            return;
        }
        const EffectSession session = openPanel(*effect);
        HWND button = GetDlgItem(session.panel(), ID_HELP);
        if (button == 0) throw CommandError(fmt::format("'{}': the panel has no help button", escaped(*effect)));

        // Count the boxes shown while the installed handler prints them.
        int shown = 0;
        const win16::ScopedMessageBoxHandler counting(
            [&shown, printer = win16::messageBoxHandler()](HWND owner, std::string_view text, std::string_view caption,
                                                           UINT style) -> INT {
                ++shown;
                return printer ? printer(owner, text, caption, style) : static_cast<INT>(IDOK);
            });
        const bool clicked = tsl::clickButton(button);
        if (!clicked) throw CommandError(fmt::format("'{}': the help button cannot be pressed", escaped(*effect)));
        if (shown == 0) throw CommandError(fmt::format("'{}': the help button showed no help", escaped(*effect)));
        exitCode = kExitOk;
    });
}

}  // namespace fx::cli
