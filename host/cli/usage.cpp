/*
 * Turns command-line mistakes into the text fx shows, in two stages around CLI11's parse. Before
 * it, checkCommandWord judges only the first word, against the commands and options registered on
 * the app, and throws when it knows neither. After a failed parse, parseErrorText and commandName
 * read the state that parse left behind, so they must be given the same app that was parsed.
 */
#include "host/cli/usage.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/run/suggest.h"

namespace fx::cli {
namespace {

std::vector<std::string> commandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    // The empty filter selects every registered subcommand; with no argument the call would return
    // only the parsed ones, and there are none before the parse.
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    return names;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// The app a stray argument was given to: the command run, else fx itself.
const CLI::App& activeApp(const CLI::App& app)
{
    const auto parsed = app.get_subcommands();
    return parsed.empty() ? app : *parsed.front();
}

std::vector<std::string> optionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        // CLI11 keeps names without their dashes; they are put back so that a name compares equal
        // to the word as typed.
        for (const auto& name : option->get_lnames()) names.push_back("--" + name);
        for (const auto& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

std::string strayText(const CLI::App& app, std::string_view stray)
{
    if (!stray.starts_with('-') || stray == "-") return fmt::format("unexpected argument '{}'", stray);
    // Drops an attached value, so "--size=3" is looked up as "--size"; without an '=' find gives
    // npos and the whole word stays.
    const std::string_view name = stray.substr(0, stray.find('='));
    return fmt::format("unknown option '{}'{}", name, run::didYouMean(name, optionNames(activeApp(app))));
}

}  // namespace

void checkCommandWord(const CLI::App& app, int argc, const char* const* argv)
{
    const auto names = commandNames(app);
    if (argc < 2) throw UsageError(fmt::format("no command given (commands: {})", joined(names)));
    const std::string_view word = argv[1];
    if (word.starts_with('-') && word != "-") {
        // Options of fx itself (--help, --version) are CLI11's.
        const auto options = optionNames(app);
        const std::string_view name = word.substr(0, word.find('='));
        if (std::find(options.begin(), options.end(), name) != options.end()) return;
        throw UsageError(fmt::format("unknown option '{}'{}", name, run::didYouMean(name, options)));
    }
    if (std::find(names.begin(), names.end(), word) != names.end()) return;
    throw UsageError(
        fmt::format("unknown command '{}'{} (commands: {})", word, run::didYouMean(word, names), joined(names)));
}

std::string parseErrorText(const CLI::App& app, const CLI::ParseError& error)
{
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        std::string text;
        // Passing true also collects what the subcommands left over. A stray "--foo" and "x"
        // become "unknown option '--foo'; unexpected argument 'x'", plus any suggestion.
        for (const auto& stray : app.remaining(true)) text += (text.empty() ? "" : "; ") + strayText(app, stray);
        if (!text.empty()) return text;
    }
    std::string message = error.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

std::string commandName(const CLI::App& app)
{
    const auto parsed = app.get_subcommands();
    return parsed.empty() ? "fx" : "fx " + parsed.front()->get_name();
}

}  // namespace fx::cli
