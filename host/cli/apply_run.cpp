#include "host/cli/apply_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "host/cli/apply_progress.h"
#include "host/cli/apply_seed.h"
#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/io/stream_io.h"
#include "host/run/effect_options.h"
#include "host/run/effect_run.h"
#include "platform/win16/host_api.h"

namespace fx::cli {
namespace {

// The output checks that need no pixels, made before a long read (writing
// makes them again); a folder given as the output gets a hint.
void checkOutputPath(const std::filesystem::path& output, const std::string& format)
{
    if (output == io::kStreamName) {
        if (::isatty(STDOUT_FILENO) != 0)
            throw CommandError("'-': standard output is a terminal (send the image to a file or a pipe)");
        return;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(output, ec))
        throw CommandError(fmt::format("'{}': it is a folder (give a file name, or use --out-dir)", shown(output)));
    try {
        io::checkOutputPath(output, format);
    } catch (const io::Error& e) {
        throw fileError(e);
    }
}

// During apply the output is the image: a message box the effect opens (its
// help, through --click) is shown on stderr, or not at all with --quiet.
// `beforeBox` makes room for a box's text (takes a progress bar off its line).
win16::MessageBoxHandler boxesToStderr(bool quiet, std::function<void()> beforeBox)
{
    return
        [quiet, beforeBox = std::move(beforeBox)](HWND, std::string_view text, std::string_view caption, UINT) -> INT {
            if (!quiet) {
                if (beforeBox) beforeBox();
                try {
                    writeErr(fmt::format("{}\n\n{}\n", caption, text));
                } catch (...) {
                }
            }
            return IDOK;
        };
}

// The effect ran and changed no pixel: the run is done, but it is likely not
// what was meant. Why is said only where fx knows it: an effect whose
// panel's defaults change no image, run at them.
void sayUnchanged(const ApplySettings& settings, const std::filesystem::path& input)
{
    if (settings.quiet) return;
    const std::string effect = effectKey(settings.effect);
    const bool atDefaults = settings.named.empty() && settings.actions.empty();
    if (atDefaults && !namesAFile(settings.effect) && run::defaultsChangeNothing(effect))
        errLine("fx: warning: '{}': the image came out unchanged ({} at its panel's defaults changes no image; see "
                "'fx apply --help' for its options)",
                shown(input), effect);
    else
        errLine("fx: warning: '{}': the image came out of {} unchanged", shown(input), effect);
}

// What a run's output leaves out of its input, said once the output is
// written: samples deeper than 8 bits, and alpha in a format without it.
void sayWhatIsLost(const ApplySettings& settings, const std::filesystem::path& input, const run::RunOutcome& outcome)
{
    if (settings.quiet) return;
    if (!outcome.reducedSamples.empty())
        errLine("fx: warning: '{}': {} samples reduced to 8 bits", shown(input), outcome.reducedSamples);
    if (outcome.alphaDropped)
        errLine("fx: warning: '{}': its alpha is dropped (a {} file holds none)", shown(input), outcome.format);
}

// The run as the run component takes it; the checks made before the image
// is read load `pluginFile`.
run::RunRequest runRequest(const ApplySettings& settings, const std::filesystem::path& pluginFile,
                           const std::filesystem::path& input)
{
    run::RunRequest request;
    request.plugin = pluginFile;
    request.effect = effectKey(settings.effect);
    request.byName = !namesAFile(settings.effect);
    request.settings = settings;
    request.region = settings.region;
    request.regionText = settings.regionText;
    request.read = readOptions(settings.files, settings.format);
    request.write = writeOptions(settings.files, settings.strip);
    request.sourceName = shown(input);
    return request;
}

// Calls `work`, with the run component's errors as fx's.
template <typename Work>
auto asCommandErrors(const std::filesystem::path& pluginFile, Work&& work)
{
    try {
        return work();
    } catch (const run::SettingRefused& e) {
        throw UsageError(e.what());
    } catch (const run::PanelNotOpened& e) {
        throw CommandError(fmt::format("'{}': the effect could not open its settings panel", escaped(e.file)));
    } catch (const run::RunError& e) {
        throw CommandError(e.what());
    } catch (const PluginError& e) {
        throw refusedPlugin(pluginFile, e);
    }
}

int cancelled(const ApplySettings& settings)
{
    if (!settings.quiet) errLine("fx: cancelled, nothing written");
    return InterruptGuard::exitCode();
}

}  // namespace

// The extension of what `-o -` writes: --output-format's, else the input's format's.
std::string streamExtension(const std::string& given, const io::LoadedImage& loaded)
{
    if (!given.empty()) return given;
    const std::string extension = io::extensionForFormat(loaded.format);
    if (extension.empty())
        throw CommandError(fmt::format("'-': fx writes no {} image (choose one with --output-format)", loaded.format));
    return extension;
}

int runApply(const ApplySettings& settings, const std::filesystem::path& input, const std::filesystem::path& output,
             const std::string& outputExtension, KeptResult* kept)
{
    InterruptGuard interrupt;
    const bool showProgress = !settings.quiet && (settings.progress || ::isatty(STDERR_FILENO) != 0);
    RunProgress progress(effectKey(settings.effect), showProgress);
    const win16::ScopedMessageBoxHandler boxes(boxesToStderr(settings.quiet, [&progress] { progress.clearLine(); }));
    const auto pluginFile = locatePlugin(settings.effect);
    checkOutputPath(output, outputExtension);
    const bool toStream = output == io::kStreamName;
    run::RunRequest request = runRequest(settings, pluginFile, input);

    run::RunHooks hooks;
    hooks.progress = [&progress](run::Phase phase, int done, int total) {
        constexpr RunProgress::Phase kPhases[] = {RunProgress::Phase::Reading, RunProgress::Phase::Applying,
                                                  RunProgress::Phase::Writing};
        progress.update(kPhases[static_cast<int>(phase)], done, total);
    };
    hooks.cancelled = [] { return InterruptGuard::interrupted(); };
    // A run without --seed draws its seed, and says so once its settings are
    // accepted.
    request.seed = chooseSeed(settings);
    hooks.beforeRead = [&] {
        if (!toStream || !outputExtension.empty()) checkOutputSettings(settings.files, output, outputExtension);
        announceSeed(settings, request.seed);
    };
    // What -o - writes is known once the input is read.
    const auto streamed = [&](const io::LoadedImage& loaded) {
        const std::string extension = streamExtension(outputExtension, loaded);
        if (outputExtension.empty()) checkOutputSettings(settings.files, output, extension);
        return extension;
    };
    const auto sink = [&]() -> run::Sink {
        if (kept)
            return run::RowSink{kept->keep, outputExtension, [&](const io::LoadedImage& loaded) {
                                    return toStream ? streamed(loaded) : output.extension().string();
                                }};
        if (toStream) return run::StreamSink{STDOUT_FILENO, outputExtension, streamed};
        return run::FileSink{output, outputExtension};
    }();
    const run::Source source =
        input == io::kStreamName ? run::Source(run::StreamSource{STDIN_FILENO}) : run::FileSource{input};

    run::RunOutcome outcome;
    try {
        outcome = asCommandErrors(pluginFile, [&] { return run::runEffect(request, source, sink, hooks); });
    } catch (...) {
        progress.abandon();
        throw;
    }
    if (outcome.cancelled) {
        progress.abandon();
        return cancelled(settings);
    }
    progress.finish();
    if (!kept || kept->sayLosses) sayWhatIsLost(settings, input, outcome);
    if (outcome.unchanged && kept)
        kept->unchanged = true;
    else if (outcome.unchanged)
        sayUnchanged(settings, input);
    return kExitOk;
}

std::vector<PixelFormat> checkSettingsAhead(const ApplySettings& settings)
{
    const auto pluginFile = locatePlugin(settings.effect);
    return asCommandErrors(
        pluginFile, [&] { return run::checkSettingsAhead(runRequest(settings, pluginFile, {}), settings.format); });
}

}  // namespace fx::cli
