#include "host/cli/bash_completion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "host/cli/file_options.h"
#include "host/io/format_allow_list.h"
#include "host/io/requested_format.h"
#include "host/run/effect_options.h"

namespace fx::cli {
namespace {

std::string joined(const std::vector<std::string>& words, std::string_view between)
{
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : std::string(between)) + word;
    return text;
}

std::string compgenWords(const std::vector<std::string>& words)
{
    return fmt::format("COMPREPLY=($(compgen -W \"{}\" -- \"$cur\"))", joined(words, " "));
}

// "--output" and "-o" of every option of `command` a user gives (fx's inner
// workings have no description), or only of those that take a value.
std::vector<std::string> optionNames(const CLI::App& command, bool valuesOnly = false)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional() || option->get_description().empty()) continue;
        if (valuesOnly && option->get_items_expected_min() == 0) continue;
        for (const auto& l : option->get_lnames()) names.push_back("--" + l);
        for (const auto& s : option->get_snames()) names.push_back("-" + s);
    }
    return names;
}

// Whether the command's first positional is the effect.
bool takesAnEffect(const CLI::App& command)
{
    const auto positionals = command.get_options([](const CLI::Option* o) { return o->get_positional(); });
    return !positionals.empty() && positionals.front()->get_name() == "effect";
}

// The options each effect's rows add ("wave" -> "--amplitude", ...).
std::map<std::string, std::set<std::string>> effectOptionNames()
{
    std::map<std::string, std::set<std::string>> names;
    for (const auto& row : run::effectOptions()) names[std::string(row.effect)].insert("--" + std::string(row.name));
    return names;
}

// The bash cases that complete an option name of `command`: with an effect
// on the line, the effect's own options and the command's common ones (an
// effect without rows: the common ones alone); before it, all of them.
std::string optionNameCases(const CLI::App& command)
{
    const std::string name = command.get_name();
    const auto names = optionNames(command);
    const auto byEffect = effectOptionNames();
    std::set<std::string> effectsOwn;
    for (const auto& [effect, own] : byEffect) effectsOwn.insert(own.begin(), own.end());
    const auto wordsWith = [&](const std::set<std::string>& own) {
        std::vector<std::string> words;
        std::ranges::copy_if(names, std::back_inserter(words),
                             [&](const auto& n) { return own.contains(n) || !effectsOwn.contains(n); });
        return words;
    };
    const auto common = wordsWith({});
    if (common.size() == names.size()) return fmt::format("        {}:*) {} ;;\n", name, compgenWords(names));
    std::string cases;
    for (const auto& [effect, own] : byEffect)
        cases += fmt::format("        {}:{}) {} ;;\n", name, effect, compgenWords(wordsWith(own)));
    cases += fmt::format("        {}:?*) {} ;;\n", name, compgenWords(common));
    return cases + fmt::format("        {}:*) {} ;;\n", name, compgenWords(names));
}

using ValueWords = std::map<std::string, std::set<std::string>>;

// The words each effect's choice options take ("wind" -> "--direction" ->
// left, right), from its rows.
std::map<std::string, ValueWords> effectValueWords()
{
    std::map<std::string, ValueWords> words;
    for (const auto& row : run::effectOptions())
        for (const auto& choice : row.choices)
            words[std::string(row.effect)]["--" + std::string(row.name)].insert(std::string(choice.value));
    return words;
}

// The words each option of fx apply takes from a fixed list, whatever the
// effect: the choices of every effect that has the option, for an effect
// not (yet) known.
ValueWords applyValueWords()
{
    ValueWords words;
    for (const auto& word : io::formatWords()) words["--format"].insert(word);
    words["--format"].insert("gray");
    words["--frames"].insert(kAllFrames);
    for (const auto& [effect, options] : effectValueWords())
        for (const auto& [option, values] : options) words[option].insert(values.begin(), values.end());
    std::string_view extensions = io::writableExtensionsText();  // ".png, .jpg, ..."
    while (!extensions.empty()) {
        const auto end = std::min(extensions.find(','), extensions.size());
        std::string_view extension = extensions.substr(0, end);
        while (extension.starts_with(' ') || extension.starts_with('.')) extension.remove_prefix(1);
        if (!extension.empty()) words["--output-format"].insert(std::string(extension));
        extensions.remove_prefix(std::min(end + 1, extensions.size()));
    }
    return words;
}

}  // namespace

std::string bashCompletion(const CLI::App& app)
{
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    std::vector<std::string> commandNames;
    std::vector<std::string> effectCommands;
    for (const CLI::App* command : commands) {
        commandNames.push_back(command->get_name());
        if (takesAnEffect(*command)) effectCommands.push_back(command->get_name());
    }
    std::vector<std::string> topWords = commandNames;
    for (const auto& name : optionNames(app)) topWords.push_back(name);
    auto effects = run::knownEffectNames();
    std::sort(effects.begin(), effects.end());

    std::string s = "# bash completion for fx; generated by its build from fx's own command line.\n_fx()\n{\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    s += "    local command=\"\" at=0 i\n";
    s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    s += fmt::format("        case ${{COMP_WORDS[i]}} in {}) command=${{COMP_WORDS[i]}}; at=$i; break ;; esac\n",
                     joined(commandNames, "|"));
    s += "    done\n";
    s += fmt::format("    if [[ -z $command ]]; then\n        {}\n        return\n    fi\n", compgenWords(topWords));

    // The positionals before the word completed, option values skipped; the
    // first is the effect, by its name as the option rows know it (a
    // plug-in file by its stem).
    s += "    local words=0 effect=\"\"\n    for ((i = at + 1; i < COMP_CWORD; i++)); do\n        case "
         "$command:${COMP_WORDS[i]} in\n";
    for (const CLI::App* command : commands) {
        std::vector<std::string> cases;
        for (const auto& name : optionNames(*command, true)) cases.push_back(command->get_name() + ":" + name);
        if (!cases.empty()) s += fmt::format("        {}) ((i++)) ;;\n", joined(cases, " | "));
    }
    s += "        *:-*) ;;\n        *) ((words++ == 0)) && effect=${COMP_WORDS[i]} ;;\n        esac\n    done\n";
    s += "    effect=${effect##*/}\n    effect=${effect%.*}\n    effect=${effect,,}\n";

    // The value of an option: a word from its list (the effect's own
    // first), a file, a folder, or nothing to offer.
    s += "    case $command:$effect:$prev in\n";
    for (const auto& [effect, options] : effectValueWords())
        for (const auto& [option, words] : options)
            s += fmt::format("    apply:{}:{}) {}; return ;;\n", effect, option,
                             compgenWords({words.begin(), words.end()}));
    for (const auto& [option, words] : applyValueWords())
        s += fmt::format("    apply:*:{}) {}; return ;;\n", option, compgenWords({words.begin(), words.end()}));
    s += "    apply:*:-o | apply:*:--output | apply:*:--files-from | apply:*:--files-from0) "
         "COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    s += "    apply:*:--out-dir | resources:*:--extract) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    for (const CLI::App* command : commands) {
        std::vector<std::string> cases;
        for (const auto& name : optionNames(*command, true)) cases.push_back(command->get_name() + ":*:" + name);
        if (!cases.empty()) s += fmt::format("    {}) return ;;\n", joined(cases, " | "));
    }
    s += "    esac\n";

    // An option's name.
    s += "    if [[ $cur == -* ]]; then\n        case $command:$effect in\n";
    for (const CLI::App* command : commands) s += optionNameCases(*command);
    s += "        esac\n        return\n    fi\n";

    // A positional: the effect first (a name, or a plug-in file), then files.
    if (!effectCommands.empty())
        s += fmt::format(
            "    case $command in\n    {})\n        if ((words == 0)); then\n"
            "            COMPREPLY=($(compgen -W \"{}\" -- \"$cur\") $(compgen -f -X '!*.so' -- \"$cur\"))\n"
            "            return\n        fi ;;\n    esac\n",
            joined(effectCommands, " | "), joined(effects, " "));
    s += "    COMPREPLY=($(compgen -f -- \"$cur\"))\n}\n";
    s += "complete -o filenames -F _fx fx\n";
    return s;
}

}  // namespace fx::cli
