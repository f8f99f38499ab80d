// fx apply EFFECT INPUT -o OUTPUT [options]
// fx apply EFFECT INPUT... --out-dir DIR [-j N]
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <thread>

#include "host/cli/apply_batch.h"
#include "host/cli/apply_frames.h"
#include "host/cli/apply_options.h"
#include "host/cli/apply_run.h"
#include "host/cli/apply_seed.h"
#include "host/cli/batch_options.h"
#include "host/cli/command.h"
#include "host/cli/file_kind.h"
#include "host/cli/messages.h"
#include "host/io/format_allow_list.h"
#include "host/run/effect_list.h"
#include "host/run/effect_options.h"
#include "host/run/named_settings.h"
#include "host/run/text_case.h"
#include "host/run/whole_number.h"

namespace fx::cli {
namespace {

using run::NamedValues;

// The option values as CLI11 stores them, mostly still text: an empty string stands for an option
// not given, and the functions below turn the texts into checked settings.
struct ApplyCommandLine {
    std::string effect;
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::string jobs;
    std::string format{io::formatWord(io::RequestedFormat::Auto)};
    std::string region;
    std::string background;
    std::string seed;
    bool strip = false;
    bool progress = false;
    bool quiet = false;
    std::vector<std::string> clicks;
    std::vector<std::string> sliders;
    // Filled with a slot for each effect option's name when the command is set up, so an entry
    // here does not mean that the option was given; the callback drops the unused ones.
    NamedValues named;
    BatchOptionsLine batch;
    FileOptionsLine files;
};

// The effect options are listed once, by effect, in the footer.
class ApplyHelpFormatter : public CLI::Formatter {
public:
    // Returning no text leaves the group out of the option list, while its options still parse
    // like the others.
    std::string make_group(std::string group, bool isPositional, std::vector<const CLI::Option*> options) const override
    {
        if (group == run::kEffectOptionsGroup) return {};
        return CLI::Formatter::make_group(std::move(group), isPositional, std::move(options));
    }
};

// The effect options part of the help, from the table.
std::string effectOptionsFooter()
{
    std::string text = "Effect options (each default is the panel's own; an option not given keeps it):\n";
    std::string_view effect;
    for (const auto& row : run::effectOptions()) {
        // A heading is written when the effect changes from the row before, so the rows of one
        // effect must stand together in the table or its heading would appear twice.
        if (row.effect != effect) {
            effect = row.effect;
            text += fmt::format("  {}:\n", effect);
        }
        const auto values = row.isSlider() ? fmt::format("{}..{}{}", row.helpMin, row.helpMax,
                                                         row.unit.empty() ? "" : fmt::format("[{}]", row.unit))
                                           : run::valueSyntax(row);
        const auto byDefault = run::defaultText(row);
        // The help text starts at column 35 either way: 4 spaces, the option padded to 30 and one
        // more space, or a line break and 35 spaces. An option of exactly 30 characters already
        // takes the break.
        const auto option = fmt::format("--{} {}", row.name, values);
        // A long option line takes its text on the next line.
        text += fmt::format("    {:<30}{}{}{}\n", option, option.size() < 30 ? " " : fmt::format("\n{:35}", ""),
                            row.help, byDefault.empty() ? "" : fmt::format(" (default {})", byDefault));
    }
    text += "  (any effect: --click and --slider act after these, in the order given; choices in any case)";
    return text;
}

// The effect comes first: an image there was most likely meant as the input
// (the effect's name forgotten). An unknown name is refused here too.
void checkEffectWord(const std::string& effect)
{
    // A bare name is looked up for the sake of the refusal alone: the location found is dropped.
    if (!namesAFile(effect)) {
        locatePlugin(effect);
        return;
    }
    const std::filesystem::path path(effect);
    const std::string extension = lowerCase(path.extension().string());
    // With an error code to fill, a path that cannot be examined counts as no regular file instead
    // of throwing, and is left for the later steps to judge.
    std::error_code ec;
    // Only a regular file is opened to see what it is.
    const bool image = io::saverForExtension(extension).has_value() ||
                       (std::filesystem::is_regular_file(path, ec) && fileKind(path).ends_with(" image"));
    if (image)
        throw UsageError(fmt::format("the first argument should be an effect ({}), not the image '{}'",
                                     run::effectChoices(), shown(path)));
}

// The values that need no effect: format, region, background, seed, switches.
ApplySettings commonSettings(const ApplyCommandLine& line)
{
    ApplySettings settings;
    settings.effect = line.effect;
    // The dereference relies on formatCheck having accepted the same text lowered and parsed the
    // same way; if the two differ, an empty optional could be read here.
    settings.format = *io::parseRequestedFormat(lowerCase(line.format));  // checked by the parser
    if (!line.region.empty()) {
        settings.region = parseRegion(line.region);
        // The text is kept beside the parsed rectangle because workerOptions hands it on unchanged
        // as the worker's own --region.
        settings.regionText = line.region;
    }
    if (!line.background.empty()) {
        // Parsed before the effect is looked at, so the value is read even where the option is
        // then refused.
        settings.background = parseBackground(line.background);
        // The four effects read only inside the image: the colour would never show.
        if (!namesAFile(line.effect))
            throw UsageError(fmt::format("--background has no effect on {} (it reads no pixel outside the image; "
                                         "the option is for a plug-in given as a file)",
                                         effectKey(line.effect)));
    }
    settings.seed = parseSeed(line.seed);
    settings.strip = line.strip;
    settings.progress = line.progress;
    settings.quiet = line.quiet;
    settings.files = fileSettings(line.files);
    return settings;
}

// --click and --slider, in their command-line order.
std::vector<PanelAction> panelActions(const ApplyCommandLine& line, const CLI::App& cmd)
{
    // CLI11 gathers clicks and sliders in two separate lists, which loses their order relative to
    // each other. parse_order() still has it, so the walk takes the next value from whichever list
    // the option belongs to. For "--click 3 --slider 5=10 --click 7" the lists are {3, 7} and
    // {5=10}, and the actions come out as click 3, slider 5=10, click 7.
    std::vector<PanelAction> actions;
    std::size_t nextClick = 0;
    std::size_t nextSlider = 0;
    // get_option throws for a name that was not registered, so these two must match the names in
    // addApplyCommand.
    const CLI::Option* clickOption = cmd.get_option("--click");
    const CLI::Option* sliderOption = cmd.get_option("--slider");
    for (const CLI::Option* option : cmd.parse_order()) {
        if (option == clickOption && nextClick < line.clicks.size())
            actions.push_back(parseClick(line.clicks[nextClick++]));
        else if (option == sliderOption && nextSlider < line.sliders.size())
            actions.push_back(parseSlider(line.sliders[nextSlider++]));
    }
    return actions;
}

// Expects line.named to hold just the options given, as the callback leaves it: a leftover empty
// slot would be passed on as a setting.
ApplySettings settingsFrom(const ApplyCommandLine& line, const CLI::App& cmd)
{
    ApplySettings settings = commonSettings(line);
    try {
        settings.named = run::namedSettings(effectKey(line.effect), line.named);
    } catch (const run::SettingRefused& e) {
        // The run layer has its own exception for a refused setting; it becomes a UsageError here,
        // like the other command-line mistakes.
        throw UsageError(e.what());
    }
    settings.actions = panelActions(line, cmd);
    return settings;
}

// A CLI11 validator accepts by returning an empty string and refuses by returning the message. The
// lambda holds its own copy of the word list, since it runs after this function has returned.
CLI::Validator formatCheck()
{
    std::string words;
    for (const auto& word : io::formatWords()) words += (words.empty() ? "" : ", ") + word;
    return CLI::Validator(
        [words](const std::string& text) -> std::string {
            if (io::parseRequestedFormat(lowerCase(text))) return {};
            return fmt::format("'{}' is not one of {} (or gray)", text, words);
        },
        "auto|rgb|rgb555|grey");
}

// Shared by the parser's check and by jobsFrom: the latter dereferences its result unchecked, so
// both must use the same bound.
constexpr unsigned kMaxJobs = 1024;

// 0 (the default): one per core.
CLI::Validator jobsCheck()
{
    return CLI::Validator([](std::string& text) { return wholeProblem(text, 0, kMaxJobs); },
                          fmt::format("0..{}", kMaxJobs));
}

// On 8 cores, no -j or "-j 0" gives 8 and "-j 3" gives 3. hardware_concurrency() may return 0 when
// the count is unknown, which becomes 1. runBatch lowers the result further to the number of
// images.
unsigned jobsFrom(const std::string& text)
{
    const unsigned given = text.empty() ? 0 : *parseWholeIn<unsigned>(text, 0, kMaxJobs);  // checked by the parser
    const unsigned cores = given != 0 ? given : std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Many inputs into --out-dir.
int applyToFolder(const ApplyCommandLine& given, const ApplySettings& settings, const BatchSettings& batch)
{
    // Frames of standard input, such as "-[2]", are caught too, because namesStandardInput looks
    // at the file part of the name.
    if (std::any_of(given.inputs.begin(), given.inputs.end(), namesStandardInput))
        throw UsageError("'-' (standard input) is one image: write it with -o");
    return runBatch(settings, gatherInputs(given.inputs, batch), given.outDir, jobsFrom(given.jobs), batch);
}

// One input to -o (a file, or standard output).
int applyToOne(const ApplyCommandLine& given, const ApplySettings& settings, const BatchSettings& batch)
{
    if (given.output.empty()) throw UsageError("give -o OUTPUT for one input, or --out-dir DIR for many");
    const bool toStream = given.output == "-";
    // The inputs are counted after gathering, not from the command line, because a list given with
    // --files-from can add none or several.
    const auto inputs = gatherInputs(given.inputs, batch);
    if (inputs.empty()) throw UsageError("no input given (the list is empty)");
    if (inputs.size() > 1)
        throw UsageError(
            fmt::format("unexpected argument '{}' (-o takes one input; use --out-dir DIR for many)", shown(inputs[1])));
    std::error_code ec;
    // "-" is left out of the test, so a file that happens to have that name does not stop a write
    // to standard output.
    if (batch.noClobber && !toStream && std::filesystem::exists(given.output, ec)) {
        if (!settings.quiet)
            errLine("fx: skipped '{}': '{}' exists (--no-clobber)", shown(inputs.front()), shown(given.output));
        // A skipped image counts as success, as it does in a batch.
        return kExitOk;
    }
    return runApplyToOutput(settings, inputs.front(), given.output, batch.outputExtension);
}

}  // namespace

void addApplyCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("apply", "Apply an effect to one image, or to many into a folder");
    // CLI11 keeps references to these fields and writes to them while parsing, long after this
    // function has returned. The callback's copy of the pointer keeps the object alive until then.
    auto line = std::make_shared<ApplyCommandLine>();
    cmd->add_option("effect", line->effect, run::effectChoices())->required();
    // Not marked as required, because --files-from may supply the inputs instead; the callback
    // refuses a command with neither.
    cmd->add_option("input", line->inputs, "the image file(s); '-' is standard input");
    auto* output = cmd->add_option("-o,--output", line->output, "the output image (one input); '-' is standard output");
    auto* outDir = cmd->add_option("--out-dir", line->outDir, "write every input into this folder, by its name");
    output->excludes(outDir);
    // -j only means something for a batch; with -o it is refused rather
    // than ignored.
    cmd->add_option("-j,--jobs", line->jobs,
                    "with --out-dir: worker processes at a time (0, the default: one per core)")
        ->type_name("N")
        ->check(jobsCheck())
        ->needs(outDir);
    cmd->add_option(
           "--format", line->format,
           "pixel format given to the effect, grey also spelt gray (default auto: grey for grey inputs, else rgb)")
        ->check(formatCheck());
    cmd->add_option("--region", line->region,
                    "process only this rectangle, WxH+X+Y, or WxH at the top left (default: the whole image)");
    cmd->add_option("--background", line->background,
                    "for a plug-in given as a file: the colour R,G,B the host gives for pixels outside the image "
                    "(default 255,255,255; the four effects read none)")
        ->type_name("R,G,B");
    cmd->add_option("--seed", line->seed,
                    fmt::format("the seed of an effect that draws random numbers, 0..{}: the same seed draws the "
                                "same picture (default: a random one, said on stderr)",
                                kMostSeed))
        ->type_name("N");
    cmd->add_flag("--strip", line->strip, "drop the ICC profile and EXIF/XMP data");
    auto* progress = cmd->add_flag("--progress", line->progress, "show progress even when stderr is no terminal");
    auto* quiet = cmd->add_flag("--quiet", line->quiet, "no progress, no seed line, no warnings");
    progress->excludes(quiet);
    for (auto name : run::allOptionNames()) {
        // The option keeps a reference to this slot, so adding the later names must not move it.
        auto& slot = line->named[std::string(name)];
        cmd->add_option(fmt::format("--{}", name), slot, run::optionHelp(name))
            ->type_name("VALUE")
            ->group(run::kEffectOptionsGroup);
    }
    cmd->add_option("--click", line->clicks, "click the panel's button ID (any effect; repeatable)")->type_name("ID");
    cmd->add_option("--slider", line->sliders, "drag the panel's slider ID to VALUE (any effect; repeatable)")
        ->type_name("ID=VALUE");
    addBatchOptions(*cmd, line->batch, outDir);
    // Options have to be added above the loop that follows: it sets the repeat policy on those
    // present at that moment. --click and --slider take many values and so keep them all.
    addFileOptions(*cmd, line->files);
    // A repeated option takes its last value, as other tools do.
    for (CLI::Option* option : cmd->get_options())
        if (option->nonpositional() && option->get_items_expected_max() == 1)
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cmd->footer(effectOptionsFooter());
    cmd->formatter(std::make_shared<ApplyHelpFormatter>());

    // Runs once parsing and the validators have succeeded. exitCode is captured by reference, so
    // the caller's variable must outlive the parse.
    cmd->callback([line, cmd, &exitCode] {
        // Checked first for the sake of the message: in "fx apply photo.png -o out.png" the image
        // lands in the effect's place and no input is left, and "no input given" would hide the
        // real mistake.
        checkEffectWord(line->effect);
        // Only options given count; the map holds one slot per known name.
        ApplyCommandLine given = *line;
        // The parser's count tells whether an option was given, which an empty value could not.
        // Entries are erased from the copy, so the slots that CLI11 refers to stay in place.
        for (auto it = given.named.begin(); it != given.named.end();) {
            if (cmd->count(fmt::format("--{}", it->first)) == 0)
                it = given.named.erase(it);
            else
                ++it;
        }
        const ApplySettings settings = settingsFrom(given, *cmd);
        const BatchSettings batch = batchSettings(given.batch);
        if (given.inputs.empty() && batch.filesFrom.empty())
            throw UsageError("no input given (name the image files, or --files-from LIST)");
        const bool stdinImage = std::any_of(given.inputs.begin(), given.inputs.end(), namesStandardInput);
        // Both would read the same stream, and whichever came second would find it already used
        // up.
        if (stdinImage && batch.filesFrom == "-")
            throw UsageError("'-' twice: standard input carries either the image or the list of inputs");
        exitCode = given.outDir.empty() ? applyToOne(given, settings, batch) : applyToFolder(given, settings, batch);
    });
}

}  // namespace fx::cli
