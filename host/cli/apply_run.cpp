#include "host/cli/apply_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "host/cli/apply_panel.h"
#include "host/cli/apply_progress.h"
#include "host/cli/apply_seed.h"
#include "host/cli/apply_stages.h"
#include "host/cli/command.h"
#include "host/cli/effect_options.h"
#include "host/cli/messages.h"
#include "host/core/effect_session.h"
#include "host/io/format_allow_list.h"
#include "host/io/stream_io.h"
#include "host/io/thread_state.h"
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
class MessageBoxesToStderr {
public:
    // `beforeBox` makes room for a box's text (takes a progress bar off its line).
    explicit MessageBoxesToStderr(bool quiet, std::function<void()> beforeBox = {})
        : previous_(win16::setMessageBoxHandler(
              [quiet, beforeBox](HWND, std::string_view text, std::string_view caption, UINT) -> INT {
                  if (!quiet) {
                      if (beforeBox) beforeBox();
                      try {
                          writeErr(fmt::format("{}\n\n{}\n", caption, text));
                      } catch (...) {
                      }
                  }
                  return IDOK;
              }))
    {
    }
    ~MessageBoxesToStderr() { win16::setMessageBoxHandler(previous_); }
    MessageBoxesToStderr(const MessageBoxesToStderr&) = delete;
    MessageBoxesToStderr& operator=(const MessageBoxesToStderr&) = delete;

private:
    win16::MessageBoxHandler previous_;
};

// The effect's panel over `image` (`region` of it: default the whole image).
EffectSession openSession(std::unique_ptr<Plugin> plugin, Image image, const std::optional<Region>& region,
                          const std::array<std::uint8_t, 3>& background)
{
    const std::string file = plugin->info().fileName;
    try {
        return EffectSession(std::move(plugin), std::move(image), region, background);
    } catch (const NoPanelError&) {
        throw CommandError(fmt::format("'{}': the effect could not open its settings panel", escaped(file)));
    }
}

// The same over a source the decoder is still filling.
EffectSession openSession(std::unique_ptr<Plugin> plugin, Image& source, const RowProgress& decoded,
                          const Region& region, const std::array<std::uint8_t, 3>& background)
{
    const std::string file = plugin->info().fileName;
    try {
        return EffectSession(std::move(plugin), source, decoded, region, background);
    } catch (const NoPanelError&) {
        throw CommandError(fmt::format("'{}': the effect could not open its settings panel", escaped(file)));
    }
}

// The effect ran and changed no pixel: the run is done, but it is likely not
// what was meant. Why is said only where fx knows it: an effect whose
// panel's defaults change no image, run at them.
void sayUnchanged(const ApplySettings& settings, const std::filesystem::path& input)
{
    if (settings.quiet) return;
    const std::string effect = effectKey(settings.effect);
    const bool atDefaults = settings.named.empty() && settings.actions.empty();
    if (atDefaults && !namesAFile(settings.effect) && defaultsChangeNothing(effect))
        errLine("fx: warning: '{}': the image came out unchanged ({} at its panel's defaults changes no image; see "
                "'fx apply --help' for its options)",
                shown(input), effect);
    else
        errLine("fx: warning: '{}': the image came out of {} unchanged", shown(input), effect);
}

// Whether the output format the extension names keeps alpha (".png").
bool holdsAlpha(const std::string& extension)
{
    const auto saver = io::saverForExtension(extension);
    return !saver || saver->holdsAlpha;
}

// What a run's output leaves out of its input, said once the output is
// written: samples deeper than 8 bits, and alpha in a format without it.
void sayWhatIsLost(const ApplySettings& settings, const std::filesystem::path& input, const io::LoadedImage& loaded,
                   const std::string& extension)
{
    if (settings.quiet) return;
    if (!loaded.reducedSamples.empty())
        errLine("fx: warning: '{}': {} samples reduced to 8 bits", shown(input), loaded.reducedSamples);
    if (loaded.hasAlpha() && !holdsAlpha(extension))
        errLine("fx: warning: '{}': its alpha is dropped (a {} file holds none)", shown(input), extension);
}

CommandError stoppedEarly(const ApplySettings& settings, const std::filesystem::path& input)
{
    return CommandError(
        fmt::format("'{}': {} stopped before finishing the image", shown(input), effectKey(settings.effect)));
}

struct MovedAlpha {
    io::AlphaPlane plane;
    bool changed = false;
};

// The input's alpha moved as the effect moves its pixels: the effect run
// over the alpha plane (taken from `alpha`) as a grey image, in a fresh load
// (its module globals as the colour run finds them) with the same settings,
// region and clock. Nothing when the run was asked to stop; throws as
// runApply does.
std::optional<MovedAlpha> movedAlpha(const ApplySettings& settings, const std::filesystem::path& pluginFile,
                                     io::AlphaPlane& alpha, int width, int height, const Region& region,
                                     const ImageHost::ProgressCallback& onProgress, const std::filesystem::path& input)
{
    // The colour run that follows shows the boxes (a --click on the help button).
    const MessageBoxesToStderr boxes(true);
    Image plane(width, height, PixelFormat::Grey);
    std::copy(alpha.begin(), alpha.end(), plane.bytes().begin());
    alpha = io::AlphaPlane();
    EffectSession session = openSession(loadPlugin(pluginFile), std::move(plane), region, settings.background);
    applyPanelSettings(session.panel(), settings, io::kindOf(PixelFormat::Grey));
    const INT processed = session.process(onProgress);
    if (InterruptGuard::interrupted()) return std::nullopt;
    if (processed == 0) throw stoppedEarly(settings, input);
    const bool changed = !session.images().resultEqualsSource();
    const Image moved = session.takeResult();
    return MovedAlpha{io::AlphaPlane(moved.bytes().begin(), moved.bytes().end()), changed};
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
             const std::string& outputExtension)
{
    InterruptGuard interrupt;
    const bool showProgress = !settings.quiet && (settings.progress || ::isatty(STDERR_FILENO) != 0);
    RunProgress progress(effectKey(settings.effect), showProgress);
    const MessageBoxesToStderr boxes(settings.quiet, [&progress] { progress.clearLine(); });
    const auto stop = [&] {
        progress.abandon();
        return cancelled(settings);
    };
    const auto pluginFile = locatePlugin(settings.effect);
    checkOutputPath(output, outputExtension);
    const auto accepted = checkSettingsAhead(settings);
    const bool toStream = output == io::kStreamName;
    // What -o - writes without --output-format is known once the input is read.
    if (!toStream || !outputExtension.empty()) checkOutputSettings(settings.files, output, outputExtension);

    // A run without --seed draws its seed, and says so once its settings are
    // accepted.
    const std::int32_t seed = chooseSeed(settings);
    win16::fixClock(seed);
    announceSeed(settings, seed);

    // Once the header tells the image's format and size, the settings and the
    // region are checked for it, in that order, before its pixels are decoded.
    Region region;
    io::ReadHooks hooks;
    hooks.beforeDecode = [&](const io::ImageHeader& header) {
        if (std::find(accepted.begin(), accepted.end(), header.format) == accepted.end())
            checkSettings(settings, header.format);
        region = clipRegion(settings.region, settings.regionText, header.width, header.height, input);
    };
    std::optional<io::OpenedImage> opened;
    try {
        const auto options = readOptions(settings.files, settings.format);
        opened.emplace(input == io::kStreamName ? io::openImageFromStream(STDIN_FILENO, options, hooks)
                                                : io::openImage(input, options, hooks));
    } catch (const io::Cancelled&) {
        return stop();
    } catch (const io::Error& e) {
        progress.abandon();
        throw fileError(e);
    }
    if (InterruptGuard::interrupted()) return stop();
    io::LoadedImage& loaded = opened->loaded();
    const std::string streamed = toStream ? streamExtension(outputExtension, loaded) : std::string();
    if (toStream && outputExtension.empty()) checkOutputSettings(settings.files, output, streamed);
    const std::string writtenExtension = toStream                  ? streamed
                                         : outputExtension.empty() ? output.extension().string()
                                                                   : outputExtension;

    // The decoder fills the source on its own thread; the plug-in waits for
    // a row it asks for before the decoder has it.
    StageFailure failure;
    RowProgress decoded(loaded.image.height());
    StageThread decoder(
        [&] {
            try {
                opened->decode([&](int done, int total) {
                    // Shown before the rows are given, so that reading is done
                    // on the bar before the effect can be.
                    progress.update(RunProgress::Phase::Reading, done, total);
                    decoded.advance(done);
                    return InterruptGuard::interrupted() || failure.stopping();
                });
            } catch (const io::Cancelled&) {
            } catch (...) {
                failure.record(std::current_exception());
            }
            decoded.stop();
            io::releaseThreadState();
        },
        [&] { failure.requestStop(); });

    // An effect that moves pixels moves the alpha too, in a run of its own
    // over the whole decoded plane before the colour's (unless the output
    // drops it); the colour's progress then takes the second half of the bar.
    const bool moveAlpha = loaded.hasAlpha() && movesPixels(effectKey(settings.effect)) && holdsAlpha(writtenExtension);
    const int passes = moveAlpha ? 2 : 1;
    const auto applying = [&progress, &failure, passes](int pass) {
        return [&progress, &failure, passes, pass](int done, int total) {
            progress.update(RunProgress::Phase::Applying, pass * total + done, passes * total);
            return InterruptGuard::interrupted() || failure.stopping();
        };
    };
    bool alphaChanged = false;
    if (moveAlpha) {
        decoder.join();
        if (InterruptGuard::interrupted()) return stop();
        try {
            failure.rethrow();
        } catch (const io::Error& e) {
            progress.abandon();
            throw fileError(e);
        }
        auto moved = movedAlpha(settings, pluginFile, loaded.alpha, loaded.image.width(), loaded.image.height(), region,
                                applying(0), input);
        if (!moved) return stop();
        loaded.alpha = std::move(moved->plane);
        alphaChanged = moved->changed;
    }

    // A fresh load: the checks' activations leave no module globals behind.
    EffectSession session = openSession(loadPlugin(pluginFile), loaded.image, decoded, region, settings.background);
    applyPanelSettings(session.panel(), settings, io::kindOf(loaded.image.format()));
    ImageHost& host = session.images();
    if (!namesAFile(settings.effect)) handOffAsStored(host, rowStoresOf(effectKey(settings.effect)));

    // The encoder writes rows as the host says they are final: behind the
    // plug-in, or once it is done. `abandoned` gives up a write the plug-in
    // made void by going back to a row already written.
    HostRows rows(host, loaded.alpha);
    io::WriteOptions options = writeOptions(settings.files, settings.strip);
    options.losslessSource = !loaded.storedLossily;
    if (!toStream) options.format = outputExtension;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> written{false};
    const auto writing = [&progress](int percent) { progress.update(RunProgress::Phase::Writing, percent, 100); };
    const auto write = [&](const std::function<bool()>& cancelled) {
        if (toStream)
            io::writeImageToStream(STDOUT_FILENO, streamed, rows, loaded.metadata, options, cancelled, writing);
        else
            io::writeImage(output, rows, loaded.metadata, options, cancelled, writing);
        written = true;
    };
    StageThread encoder(
        [&] {
            // Nothing is set up for a run that never gives a row.
            if (rows.acquire(0, 1)) {
                rows.release();
                try {
                    write([&] { return InterruptGuard::interrupted() || failure.stopping() || abandoned; });
                } catch (const io::Cancelled&) {
                } catch (...) {
                    if (!abandoned) failure.record(std::current_exception());
                }
            }
            rows.writerStopped();
            io::releaseThreadState();
        },
        [&] {
            failure.requestStop();
            host.endRun(false);
        });

    const INT processed = session.process(applying(passes - 1));
    const bool complete = processed != 0 && !failure.stopping() && !InterruptGuard::interrupted();
    if (complete) progress.update(RunProgress::Phase::Applying, 1, 1);
    const bool rewrite = complete && host.handOffBroken();
    if (rewrite) {
        abandoned = true;
        encoder.join();
    }
    if (!complete) failure.requestStop();
    host.endRun(complete);
    decoder.join();
    // No row changes any more; the encoder may still be reading them.
    const bool unchanged = host.resultEqualsSource() && !alphaChanged;
    // Unless a second write needs them, the images are freed while the
    // encoder finishes the file (its flush and the rename).
    if (!rewrite) {
        rows.waitUntilUnused();
        host.dropResult();
        loaded.image = Image();
    }
    encoder.join();

    if (InterruptGuard::interrupted() && !written) return stop();
    try {
        failure.rethrow();
        if (rewrite) write([] { return InterruptGuard::interrupted(); });
    } catch (const io::Cancelled&) {
        return stop();
    } catch (const io::Error& e) {
        progress.abandon();
        throw fileError(e);
    }
    if (processed == 0) {
        progress.abandon();
        throw stoppedEarly(settings, input);
    }
    progress.finish();
    sayWhatIsLost(settings, input, loaded, writtenExtension);
    if (unchanged) sayUnchanged(settings, input);
    return kExitOk;
}

void checkSettings(const ApplySettings& settings, PixelFormat format)
{
    // The run that follows shows the boxes (a --click on the help button).
    const MessageBoxesToStderr boxes(true);
    const EffectSession session =
        openSession(loadPlugin(locatePlugin(settings.effect)), Image(1, 1, format), std::nullopt, settings.background);
    applyPanelSettings(session.panel(), settings, io::kindOf(format));
}

std::vector<PixelFormat> checkSettingsAhead(const ApplySettings& settings)
{
    if (settings.format != io::RequestedFormat::Auto) {
        const PixelFormat format = io::formatFor(settings.format, 3);
        checkSettings(settings, format);
        return {format};
    }
    // Auto gives an effect grey or colour; what both refuse is refused now.
    try {
        checkSettings(settings, PixelFormat::Rgb);
        return {PixelFormat::Rgb};
    } catch (const UsageError&) {
        const std::exception_ptr colourRefusal = std::current_exception();
        try {
            checkSettings(settings, PixelFormat::Grey);
        } catch (const UsageError&) {
            std::rethrow_exception(colourRefusal);
        }
        return {PixelFormat::Grey};
    }
}

}  // namespace fx::cli
