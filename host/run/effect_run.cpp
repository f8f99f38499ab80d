#include "host/run/effect_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "host/core/effect_session.h"
#include "host/io/message_style.h"
#include "host/io/save_settings.h"
#include "host/io/stream_io.h"
#include "host/io/thread_state.h"
#include "host/run/panel_settings.h"
#include "host/run/pixel_layouts.h"
#include "host/run/run_stages.h"
#include "platform/win16/host_api.h"

namespace fx::run {
namespace {

RunError ioFailure(const io::Error& e)
{
    return RunError(io::styledMessage(e.what()));
}

template <typename... Args>
EffectSession openSession(const std::filesystem::path& plugin, Args&&... args)
{
    auto loaded = std::make_unique<Plugin>(plugin);
    const std::string file = loaded->info().fileName;
    try {
        return EffectSession(std::move(loaded), std::forward<Args>(args)...);
    } catch (const NoPanelError&) {
        throw PanelNotOpened(file);
    }
}

void checkSettings(const RunRequest& request, PixelFormat format)
{
    // A check's boxes are no one's: the colour run that follows shows them
    // (a click on the help button).
    const win16::ScopedMessageBoxHandler unseen(nullptr);
    const EffectSession session =
        openSession(request.plugin, Image(1, 1, format), std::nullopt, request.settings.background);
    applyPanelSettings(session.panel(), request.settings, io::kindOf(format));
}

// Whether the output format the extension names keeps alpha (".png").
bool holdsAlpha(const std::string& extension)
{
    const auto saver = io::saverForExtension(extension);
    return !saver || saver->holdsAlpha;
}

RunError stoppedEarly(const RunRequest& request)
{
    return RunError(fmt::format("'{}': {} stopped before finishing the image", request.sourceName, request.effect));
}

struct MovedAlpha {
    io::AlphaPlane plane;
    bool changed = false;
};

// The source's alpha moved as the effect moves its pixels: the effect run
// over the alpha plane (taken from `alpha`) as a grey image, in a fresh load
// (its module globals as the colour run finds them) with the same settings,
// region and clock. Nothing when the run was asked to stop.
std::optional<MovedAlpha> movedAlpha(const RunRequest& request, io::AlphaPlane& alpha, int width, int height,
                                     const Region& region, const ImageHost::ProgressCallback& onProgress,
                                     const std::function<bool()>& cancelled)
{
    // The alpha's boxes are no one's: the colour run that follows shows them.
    const win16::ScopedMessageBoxHandler unseen(nullptr);
    Image plane(width, height, PixelFormat::Grey);
    std::copy(alpha.begin(), alpha.end(), plane.bytes().begin());
    alpha = io::AlphaPlane();
    EffectSession session = openSession(request.plugin, std::move(plane), region, request.settings.background);
    applyPanelSettings(session.panel(), request.settings, io::kindOf(PixelFormat::Grey));
    const INT processed = session.process(onProgress);
    if (cancelled()) return std::nullopt;
    if (processed == 0) throw stoppedEarly(request);
    const bool changed = !session.images().resultEqualsSource();
    const Image moved = session.takeResult();
    return MovedAlpha{io::AlphaPlane(moved.bytes().begin(), moved.bytes().end()), changed};
}

// A file in memory, its bytes read back whole.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fx-run", MFD_CLOEXEC))
    {
        if (fd_ < 0) throw RunError(fmt::format("cannot make a file in memory ({})", std::strerror(errno)));
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd() const { return fd_; }

    void fill(std::span<const std::uint8_t> bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t put = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw RunError(fmt::format("cannot keep the image in memory ({})", std::strerror(errno)));
            at += static_cast<std::size_t>(put);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }

    std::vector<std::uint8_t> bytes() const
    {
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max<off_t>(size, 0)));
        for (std::size_t at = 0; at < out.size();) {
            const ssize_t got = ::pread(fd_, out.data() + at, out.size() - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw RunError(fmt::format("cannot read the encoded image back ({})", std::strerror(errno)));
            at += static_cast<std::size_t>(got);
        }
        return out;
    }

private:
    int fd_;
};

// The source opened up to its pixels; a pixel buffer is read at once.
struct OpenedSource {
    std::optional<io::OpenedImage> opened;
    io::LoadedImage pixels;
    io::LoadedImage& loaded() { return opened ? opened->loaded() : pixels; }
};

OpenedSource openSource(const Source& source, const io::ReadOptions& options, const io::ReadHooks& hooks)
{
    OpenedSource out;
    if (const auto* file = std::get_if<FileSource>(&source)) {
        out.opened.emplace(io::openImage(file->path, options, hooks));
    } else if (const auto* stream = std::get_if<StreamSource>(&source)) {
        out.opened.emplace(io::openImageFromStream(stream->fd, options, hooks));
    } else if (const auto* memory = std::get_if<MemorySource>(&source)) {
        MemoryFile file;
        file.fill(memory->bytes);
        out.opened.emplace(io::openImageFromStream(file.fd(), options, hooks));
    } else {
        const auto& view = std::get<PixelView>(source);
        if (hooks.beforeDecode) hooks.beforeDecode({view.width, view.height, formatOf(view.layout)});
        out.pixels = loadedFrom(view);
    }
    return out;
}

// Where the rows go, on the encoder's thread.
RowWriter writerFor(const Sink& sink, const std::string& extension, const std::function<void(int)>& writing)
{
    if (const auto* file = std::get_if<FileSink>(&sink))
        return [file, writing](io::RowSource& rows, const io::LoadedImage& source, const io::WriteOptions& options,
                               const std::function<bool()>& cancelled) {
            io::writeImage(file->path, rows, source.metadata, options, cancelled, writing);
        };
    if (const auto* stream = std::get_if<StreamSink>(&sink))
        return [stream, extension, writing](io::RowSource& rows, const io::LoadedImage& source,
                                            const io::WriteOptions& options, const std::function<bool()>& cancelled) {
            io::writeImageToStream(stream->fd, extension, rows, source.metadata, options, cancelled, writing);
        };
    if (const auto* memory = std::get_if<MemorySink>(&sink))
        return [memory, writing](io::RowSource& rows, const io::LoadedImage& source, const io::WriteOptions& options,
                                 const std::function<bool()>& cancelled) {
            MemoryFile file;
            io::writeImageToStream(file.fd(), memory->format, rows, source.metadata, options, cancelled, writing);
            *memory->bytes = file.bytes();
        };
    if (const auto* pixels = std::get_if<PixelSink>(&sink))
        return [pixels](io::RowSource& rows, const io::LoadedImage&, const io::WriteOptions&,
                        const std::function<bool()>& cancelled) { *pixels->pixels = copiedRows(rows, cancelled); };
    return std::get<RowSink>(sink).write;
}

// The extension a sink writes, once the source is open; empty for pixels.
std::string sinkFormat(const Sink& sink, const io::LoadedImage& loaded)
{
    if (const auto* file = std::get_if<FileSink>(&sink))
        return file->format.empty() ? file->path.extension().string() : file->format;
    if (const auto* stream = std::get_if<StreamSink>(&sink))
        return stream->format.empty() ? stream->chooseFormat(loaded) : stream->format;
    if (const auto* memory = std::get_if<MemorySink>(&sink)) return memory->format;
    if (const auto* rows = std::get_if<RowSink>(&sink))
        return rows->format.empty() && rows->chooseFormat ? rows->chooseFormat(loaded) : rows->format;
    return {};
}

}  // namespace

Region clipRegion(const std::optional<RegionSpec>& spec, std::string_view text, int width, int height,
                  std::string_view sourceName)
{
    if (!spec) return {0, 0, width - 1, height - 1};
    const std::int64_t left = std::max<std::int64_t>(spec->x, 0);
    const std::int64_t top = std::max<std::int64_t>(spec->y, 0);
    const std::int64_t right = std::min<std::int64_t>(spec->x + spec->width, width) - 1;
    const std::int64_t bottom = std::min<std::int64_t>(spec->y + spec->height, height) - 1;
    if (left > right || top > bottom)
        throw RunError(
            fmt::format("'{}': the region {} lies outside the {}x{} image", sourceName, text, width, height));
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

std::vector<PixelFormat> checkSettingsAhead(const RunRequest& request, io::RequestedFormat requested)
{
    if (requested != io::RequestedFormat::Auto) {
        const PixelFormat format = io::formatFor(requested, 3);
        checkSettings(request, format);
        return {format};
    }
    // Auto gives an effect grey or colour; what both refuse is refused now.
    try {
        checkSettings(request, PixelFormat::Rgb);
        return {PixelFormat::Rgb};
    } catch (const SettingRefused&) {
        const std::exception_ptr colourRefusal = std::current_exception();
        try {
            checkSettings(request, PixelFormat::Grey);
        } catch (const SettingRefused&) {
            std::rethrow_exception(colourRefusal);
        }
        return {PixelFormat::Grey};
    }
}

RunOutcome runEffect(const RunRequest& request, const Source& source, const Sink& sink, const RunHooks& hooks)
{
    const auto cancelled = [&hooks] { return hooks.cancelled && hooks.cancelled(); };
    // A plug-in may count past its total.
    const auto progress = [&hooks](Phase phase, int done, int total) {
        if (hooks.progress && total > 0) hooks.progress(phase, std::clamp(done, 0, total), total);
    };
    const auto accepted = checkSettingsAhead(request, request.read.format);
    if (hooks.beforeRead) hooks.beforeRead();
    win16::fixClock(request.seed);

    // Once the header tells the image's format and size, the settings and the
    // region are checked for it, in that order, before its pixels are decoded.
    Region region;
    io::ReadHooks readHooks;
    readHooks.beforeDecode = [&](const io::ImageHeader& header) {
        if (std::find(accepted.begin(), accepted.end(), header.format) == accepted.end())
            checkSettings(request, header.format);
        region = clipRegion(request.region, request.regionText, header.width, header.height, request.sourceName);
    };
    OpenedSource opened;
    try {
        opened = openSource(source, request.read, readHooks);
    } catch (const io::Cancelled&) {
        return {.cancelled = true};
    } catch (const io::Error& e) {
        throw ioFailure(e);
    }
    if (cancelled()) return {.cancelled = true};
    io::LoadedImage& loaded = opened.loaded();
    const std::string extension = sinkFormat(sink, loaded);
    const bool keepsAlpha = std::holds_alternative<PixelSink>(sink) || holdsAlpha(extension);

    // The decoder fills the source on its own thread; the plug-in waits for
    // a row it asks for before the decoder has it.
    StageFailure failure;
    RowProgress decoded(loaded.image.height());
    StageThread decoder(
        [&] {
            try {
                if (opened.opened) {
                    opened.opened->decode([&](int done, int total) {
                        // Told before the rows are given, so that reading is
                        // done before the effect can be.
                        progress(Phase::Reading, done, total);
                        decoded.advance(done);
                        return cancelled() || failure.stopping();
                    });
                } else {
                    progress(Phase::Reading, decoded.total(), decoded.total());
                    decoded.advance(decoded.total());
                }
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
    // drops it); the colour's progress then takes the second half.
    const bool moveAlpha = loaded.hasAlpha() && movesPixels(request.effect) && keepsAlpha;
    const int passes = moveAlpha ? 2 : 1;
    const auto applying = [&](int pass) {
        return [&, pass](int done, int total) {
            progress(Phase::Applying, pass * total + done, passes * total);
            return cancelled() || failure.stopping();
        };
    };
    bool alphaChanged = false;
    if (moveAlpha) {
        decoder.join();
        if (cancelled()) return {.cancelled = true};
        try {
            failure.rethrow();
        } catch (const io::Error& e) {
            throw ioFailure(e);
        }
        auto moved = movedAlpha(request, loaded.alpha, loaded.image.width(), loaded.image.height(), region, applying(0),
                                cancelled);
        if (!moved) return {.cancelled = true};
        loaded.alpha = std::move(moved->plane);
        alphaChanged = moved->changed;
    }

    // A fresh load: the checks' activations leave no module globals behind.
    EffectSession session = openSession(request.plugin, loaded.image, decoded, region, request.settings.background);
    applyPanelSettings(session.panel(), request.settings, io::kindOf(loaded.image.format()));
    ImageHost& host = session.images();
    if (request.byName) handOffAsStored(host, rowStoresOf(request.effect));

    // The encoder writes rows as the host says they are final: behind the
    // plug-in, or once it is done. `abandoned` gives up a write the plug-in
    // made void by going back to a row already written.
    HostRows rows(host, loaded.alpha);
    io::WriteOptions options = request.write;
    options.losslessSource = !loaded.storedLossily;
    if (const auto* file = std::get_if<FileSink>(&sink)) options.format = file->format;
    if (const auto* kept = std::get_if<RowSink>(&sink)) options.format = kept->format;
    const RowWriter writer =
        writerFor(sink, extension, [&progress](int percent) { progress(Phase::Writing, percent, 100); });
    std::atomic<bool> abandoned{false};
    std::atomic<bool> written{false};
    const auto write = [&](const std::function<bool()>& stop) {
        writer(rows, loaded, options, stop);
        written = true;
        // The encoder's own count may stop short of it.
        progress(Phase::Writing, 100, 100);
    };
    StageThread encoder(
        [&] {
            // Nothing is set up for a run that never gives a row.
            if (rows.acquire(0, 1)) {
                rows.release();
                try {
                    write([&] { return cancelled() || failure.stopping() || abandoned; });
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
    const bool complete = processed != 0 && !failure.stopping() && !cancelled();
    if (complete) progress(Phase::Applying, 1, 1);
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

    if (cancelled() && !written) return {.cancelled = true};
    try {
        failure.rethrow();
        if (rewrite) write(cancelled);
    } catch (const io::Cancelled&) {
        return {.cancelled = true};
    } catch (const io::Error& e) {
        throw ioFailure(e);
    }
    if (processed == 0) throw stoppedEarly(request);
    return {.unchanged = unchanged,
            .reducedSamples = loaded.reducedSamples,
            .alphaDropped = loaded.hasAlpha() && !keepsAlpha,
            .format = extension};
}

}  // namespace fx::run
