#include "host/cli/apply_frames.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "host/cli/apply_progress.h"
#include "host/cli/apply_run.h"
#include "host/cli/apply_seed.h"
#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/io/memory_text.h"
#include "host/io/replayed_input.h"
#include "host/io/stacked_rows.h"
#include "host/io/stream_io.h"

namespace fx::cli {
namespace {

// The file and frame `input` names with --page `page`; a disagreement is a
// CommandError.
io::FrameChoice frameChoice(const std::filesystem::path& input, std::optional<int> page)
{
    try {
        return io::chooseFrame(input, page);
    } catch (const io::Error& e) {
        throw fileError(e);
    }
}

// Frame 0's header, read as the run reads it: the frames the file holds,
// their size and timing. No pixel is decoded.
io::OpenedImage openFirstFrame(const ApplySettings& settings, const std::filesystem::path& input)
{
    io::ReadOptions options = readOptions(settings.files, settings.format);
    options.page = 0;
    return input == io::kStreamName ? io::openImageFromStream(STDIN_FILENO, options) : io::openImage(input, options);
}

// A path whose extension names the output's format: `extension` (".gif")
// when given, else the output's own.
std::filesystem::path formatNamed(const std::filesystem::path& output, const std::string& extension)
{
    return extension.empty() ? output : std::filesystem::path("output" + extension);
}

// An output that is the input file itself, and would keep fewer of its
// frames than it holds, is refused. A file whose header cannot be read is
// left to the run to refuse.
void refuseDroppingFrames(const ApplySettings& settings, const std::filesystem::path& input,
                          const std::filesystem::path& output, const std::string& outputExtension, bool writesAll)
{
    if (output == io::kStreamName || namesStandardInput(input)) return;
    std::error_code ec;
    const io::FrameChoice choice = frameChoice(input, settings.files.page);
    // Without a frame chosen the read refuses a file of several.
    if (!choice.page && !writesAll) return;
    if (!std::filesystem::equivalent(choice.file, output, ec) || ec) return;
    int frames = 1;
    try {
        frames = openFirstFrame(settings, choice.file).loaded().frames;
    } catch (const io::Error&) {
        return;
    }
    if (frames <= 1 || (writesAll && io::writesFrames(formatNamed(output, outputExtension)))) return;
    throw CommandError(fmt::format("'{}': writing over the input would drop {} of its {} frames (write another "
                                   "file, or keep them all with --frames all and a GIF, WebP or TIFF output)",
                                   shown(output), frames - 1, frames));
}

// A frame's result rows copied as the run's writer would take them.
io::FramePixels copyRows(io::RowSource& rows, const std::function<bool()>& cancelled)
{
    io::FramePixels frame{Image(rows.width(), rows.height(), rows.format()), {}};
    if (rows.hasAlpha())
        frame.alpha.resize(static_cast<std::size_t>(rows.width()) * static_cast<std::size_t>(rows.height()));
    const auto width = static_cast<std::size_t>(rows.width());
    for (int y = 0; y < rows.height(); ++y) {
        if ((cancelled && cancelled()) || !rows.acquire(y, 1)) throw io::Cancelled();
        std::ranges::copy(rows.colourRow(y), frame.image.row(y).begin());
        if (!frame.alpha.empty())
            std::ranges::copy(rows.alphaRow(y), frame.alpha.begin() + static_cast<std::ptrdiff_t>(y * width));
        rows.release();
    }
    rows.finished();
    return frame;
}

int cancelledRun(const ApplySettings& settings)
{
    if (!settings.quiet) errLine("fx: cancelled, nothing written");
    return InterruptGuard::exitCode();
}

// Standard input taken in once, and given again before each read of it.
class InputReplay {
public:
    InputReplay(const std::filesystem::path& input, std::uint64_t limit)
    {
        try {
            if (input == io::kStreamName && ::isatty(STDIN_FILENO) == 0) replayed_.emplace(STDIN_FILENO, limit);
        } catch (const io::Error& e) {
            throw fileError(e);
        }
    }
    void operator()() const
    {
        try {
            if (replayed_) replayed_->replayAs(STDIN_FILENO);
        } catch (const io::Error& e) {
            throw fileError(e);
        }
    }

private:
    std::optional<io::ReplayedInput> replayed_;
};

// What frame 0's header tells of all the frames.
struct FramesPlan {
    int frames = 1;
    int width = 0;
    io::FrameLayout layout;        // the output's
    std::uint64_t frameBytes = 0;  // one frame's result
    std::string extension;         // of the output's format
};

// The results of all frames but one: held while that one runs.
std::uint64_t heldBytes(const FramesPlan& plan)
{
    return static_cast<std::uint64_t>(plan.frames - 1) * plan.frameBytes;
}

// The frames of `input` as the output will take them, refused before any
// run when the output holds one frame, the loader reads one frame of them,
// or the results held beside each frame's read pass --limit-memory.
FramesPlan planFrames(const ApplySettings& given, const std::filesystem::path& input,
                      const std::filesystem::path& output, const std::string& outputExtension,
                      const InputReplay& replay)
{
    FramesPlan plan;
    plan.extension = outputExtension;
    std::string format;
    try {
        replay();
        io::OpenedImage first = openFirstFrame(given, input);
        const io::LoadedImage& head = first.loaded();
        plan.frames = head.frames;
        plan.width = head.image.width();
        plan.layout.pageHeight = head.image.height();
        plan.layout.timing = head.timing;
        plan.frameBytes = static_cast<std::uint64_t>(plan.width) * static_cast<std::uint64_t>(plan.layout.pageHeight) *
                          static_cast<std::uint64_t>(head.image.bytesPerPixel() + (head.hasAlpha() ? 1 : 0));
        format = head.format;
        if (output == io::kStreamName && plan.extension.empty()) plan.extension = io::extensionForFormat(format);
    } catch (const io::Error& e) {
        throw fileError(e);
    }
    if (format == "PNG" && plan.frames > 1)
        throw CommandError(fmt::format("'{}': of an animated PNG fx reads only frame 0, its default image, and not "
                                       "all {} frames",
                                       shown(input), plan.frames));
    const std::filesystem::path named = formatNamed(output, plan.extension);
    if (plan.frames > 1 && !io::writesFrames(named))
        throw UsageError(fmt::format("--frames all: '{}' has {} frames, and a {} file holds one (write GIF, WebP or "
                                     "TIFF)",
                                     shown(input), plan.frames, named.extension().string()));
    if (plan.layout.timing.delays.size() != static_cast<std::size_t>(plan.frames)) plan.layout.timing.delays.clear();

    const std::uint64_t held = heldBytes(plan);
    const std::uint64_t limit = given.files.limits.maxBytes;
    bool fits = held < limit;
    if (fits) {
        // Frame 0 opened under the whole limit: under what the others'
        // results leave of it, each frame's read must open too.
        ApplySettings within = given;
        within.files.limits.maxBytes = limit - held;
        try {
            replay();
            openFirstFrame(within, input);
        } catch (const io::Error&) {
            fits = false;
        }
    }
    if (!fits)
        throw CommandError(fmt::format("'{}': its {} frames need more memory than the limit of {}: each frame's "
                                       "read beside the {} of results held (--limit-memory or FX_LIMIT_MEMORY "
                                       "raises it)",
                                       shown(input), plan.frames, io::memoryLimit(limit), io::memoryNeeded(held)));
    return plan;
}

// What the frames' output takes from frame 0's run: how it is written, and
// the metadata.
struct FramesOutput {
    io::WriteOptions options;
    io::Metadata metadata;
};

int runAllFrames(const ApplySettings& given, const std::filesystem::path& input, const std::filesystem::path& output,
                 const std::string& outputExtension)
{
    if (io::chooseFrame(input, std::nullopt).page)
        throw UsageError(fmt::format("--frames all and '{}': choose every frame or one", shown(input)));
    InterruptGuard interrupt;
    const InputReplay replay(input, given.files.limits.maxBytes);
    const FramesPlan plan = planFrames(given, input, output, outputExtension, replay);

    // Every frame with the seed of the first, its read within what the
    // results held leave of the limit.
    ApplySettings settings = given;
    settings.seed = chooseSeed(given);
    announceSeed(given, *settings.seed);
    settings.files.limits.maxBytes -= heldBytes(plan);
    std::vector<io::FramePixels> results;
    results.reserve(static_cast<std::size_t>(plan.frames));
    FramesOutput shared;
    bool unchanged = true;
    for (int k = 0; k < plan.frames; ++k) {
        if (InterruptGuard::interrupted()) return cancelledRun(settings);
        settings.files.page = k;
        std::optional<io::FramePixels> result;
        KeptResult kept;
        kept.sayLosses = k == 0;  // every frame loses the same
        kept.keep = [&](io::RowSource& rows, const io::LoadedImage& source, const io::WriteOptions& options,
                        const std::function<bool()>& cancelled) {
            if (k == 0) shared = {options, source.metadata};
            if (rows.width() != plan.width || rows.height() != plan.layout.pageHeight)
                throw io::Error(fmt::format("cannot read '{}': its frame {} is {} x {} pixels and frame 0 {} x {} "
                                            "(fx writes frames of one size)",
                                            input.string(), k, rows.width(), rows.height(), plan.width,
                                            plan.layout.pageHeight));
            result = copyRows(rows, cancelled);
        };
        replay();
        const int exit = runApply(settings, input, output, outputExtension, &kept);
        if (exit != kExitOk) return exit;
        if (!result) throw CommandError(fmt::format("'{}': frame {} gave no result", shown(input), k));
        results.push_back(std::move(*result));
        unchanged = unchanged && kept.unchanged;
    }

    const bool showProgress = !settings.quiet && (settings.progress || ::isatty(STDERR_FILENO) != 0);
    RunProgress progress(effectKey(settings.effect), showProgress);
    io::StackedRows rows(results);
    shared.options.frames = plan.layout;
    const auto stop = [] { return InterruptGuard::interrupted(); };
    const auto writing = [&progress](int percent) { progress.update(RunProgress::Phase::Writing, percent, 100); };
    try {
        if (output == io::kStreamName)
            io::writeImageToStream(STDOUT_FILENO, plan.extension, rows, shared.metadata, shared.options, stop, writing);
        else
            io::writeImage(output, rows, shared.metadata, shared.options, stop, writing);
    } catch (const io::Cancelled&) {
        progress.abandon();
        return cancelledRun(settings);
    } catch (const io::Error& e) {
        progress.abandon();
        throw fileError(e);
    }
    progress.finish();
    if (unchanged && !settings.quiet)
        errLine("fx: warning: '{}': {} leaves every frame unchanged", shown(input), effectKey(settings.effect));
    return kExitOk;
}

}  // namespace

std::vector<std::string> withStdinFramesAsInputs(std::vector<std::string> args)
{
    // Never an option: no option's name starts with "[".
    const auto isStdinFrame = [](const std::string& arg) { return arg.starts_with("-[") && arg.ends_with("]"); };
    const auto end = std::find(args.begin(), args.end(), "--");
    std::vector<std::string> moved;
    std::vector<std::string> kept;
    for (auto it = args.begin(); it != end; ++it) (isStdinFrame(*it) ? moved : kept).push_back(*it);
    if (moved.empty()) return args;
    kept.emplace_back("--");
    kept.insert(kept.end(), moved.begin(), moved.end());
    if (end != args.end()) kept.insert(kept.end(), end + 1, args.end());
    return kept;
}

bool namesStandardInput(const std::filesystem::path& input)
{
    return input == io::kStreamName || io::chooseFrame(input, std::nullopt).file == io::kStreamName;
}

int runApplyToOutput(const ApplySettings& settings, const std::filesystem::path& input,
                     const std::filesystem::path& output, const std::string& outputExtension)
{
    refuseDroppingFrames(settings, input, output, outputExtension, settings.files.allFrames);
    if (settings.files.allFrames) return runAllFrames(settings, input, output, outputExtension);
    // "-[N]": frame N of standard input.
    const io::FrameChoice choice = frameChoice(input, settings.files.page);
    if (input != io::kStreamName && choice.file == io::kStreamName) {
        ApplySettings withPage = settings;
        withPage.files.page = choice.page;
        return runApply(withPage, choice.file, output, outputExtension);
    }
    return runApply(settings, input, output, outputExtension);
}

}  // namespace fx::cli
