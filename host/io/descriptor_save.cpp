#include "host/io/descriptor_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/io/library_threads.h"
#include "host/io/vips_init.h"
#include "host/io/vips_modules.h"
#include "host/io/write_back.h"
#include "host/io/write_fully.h"

namespace fx::io {

namespace {

using vips::VImage;

// The state the target's signal handlers share. libvips serialises a
// target's calls, and the save joins its threads before it returns, so
// plain members are enough (each handler marks the hand-off for
// ThreadSanitizer, which does not see libvips's own locks).
struct DescriptorState {
    int fd;
    const std::function<bool()>* cancelled;
    bool stopped = false;  // cancelled or failed: refuse every later call
    bool wasCancelled = false;
    int error = 0;
    bool ended = false;
    std::optional<WriteBack> writeBack = std::nullopt;  // for a regular file

    bool refuse()
    {
        if (stopped) return true;
        if (*cancelled && (*cancelled)()) {
            wasCancelled = true;
            stopped = true;
        }
        return stopped;
    }
    void fail(int errorNumber)
    {
        error = errorNumber != 0 ? errorNumber : EIO;
        stopped = true;
    }
};

// Runs `handler` on the state as one of libvips's threads calls it.
template <typename Handler>
auto withState(void* user, Handler handler)
{
    takeOver(user);
    const auto answer = handler(*static_cast<DescriptorState*>(user));
    handOver(user);
    return answer;
}

// -1 tells the saver the write failed; it may or may not pass that on,
// which is why the outcome is taken from here.
gint64 writeTo(DescriptorState& state, const void* data, gint64 length)
{
    if (length < 0 || state.refuse()) {
        errno = state.error != 0 ? state.error : ECANCELED;
        return -1;
    }
    if (const int error = writeFully(state.fd, data, static_cast<std::size_t>(length)); error != 0) {
        state.fail(error);
        errno = state.error;
        return -1;
    }
    // The output is flushed to disk before it replaces the target.
    if (state.writeBack) state.writeBack->written(static_cast<std::uint64_t>(length));
    return length;
}

gint64 onWrite(VipsTargetCustom*, const void* data, gint64 length, void* user)
{
    return withState(user, [&](DescriptorState& state) { return writeTo(state, data, length); });
}

// libtiff reads back and seeks in what it wrote.
gint64 readFrom(DescriptorState& state, void* buffer, gint64 length)
{
    if (length < 0 || state.refuse()) return -1;
    for (;;) {
        const ssize_t got = ::read(state.fd, buffer, static_cast<std::size_t>(length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) state.fail(errno);
        return got;
    }
}

gint64 onRead(VipsTargetCustom*, void* buffer, gint64 length, void* user)
{
    return withState(user, [&](DescriptorState& state) { return readFrom(state, buffer, length); });
}

gint64 onSeek(VipsTargetCustom*, gint64 offset, int whence, void* user)
{
    return withState(user, [&](DescriptorState& state) -> gint64 {
        if (state.refuse()) return -1;
        const off_t at = ::lseek(state.fd, static_cast<off_t>(offset), whence);
        if (at < 0) state.fail(errno);
        return at;
    });
}

int onEnd(VipsTargetCustom*, void* user)
{
    return withState(user, [](DescriptorState& state) {
        state.ended = true;
        return state.stopped ? -1 : 0;
    });
}

struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

VipsForeignTiffCompression tiffCompression(const std::string& word)
{
    if (word == "deflate") return VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE;
    if (word == "lzw") return VIPS_FOREIGN_TIFF_COMPRESSION_LZW;
    if (word == "packbits") return VIPS_FOREIGN_TIFF_COMPRESSION_PACKBITS;
    if (word == "zstd") return VIPS_FOREIGN_TIFF_COMPRESSION_ZSTD;
    return VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
}

void encode(const VImage& image, Saver saver, const vips::VTarget& target, bool strip, const SaveSettings& settings)
{
    auto options = [&] { return VImage::option()->set("strip", strip); };
    const int quality = settings.quality.value_or(kDefaultQuality);
    switch (saver) {
    case Saver::Png: {
        auto* png = options();
        if (!settings.compression.empty()) png->set("compression", settings.compression[0] - '0');
        image.pngsave_target(target, png);
        break;
    }
    case Saver::Jpeg: image.jpegsave_target(target, options()->set("Q", quality)); break;
    case Saver::Tiff:
        image.tiffsave_target(target, options()->set("compression", tiffCompression(settings.compression)));
        break;
    case Saver::Webp:
        if (settings.lossless) {
            image.webpsave_target(target, options()->set("lossless", true));
        } else {
            image.webpsave_target(target, options()->set("Q", quality));
        }
        break;
    case Saver::Gif: image.gifsave_target(target, options()); break;
    case Saver::Ppm: image.ppmsave_target(target, options()->set("format", VIPS_FOREIGN_PPM_FORMAT_PPM)); break;
    case Saver::Pgm: image.ppmsave_target(target, options()->set("format", VIPS_FOREIGN_PPM_FORMAT_PGM)); break;
    case Saver::Pnm:
        image.ppmsave_target(target, options()->set("format", image.bands() == 1 ? VIPS_FOREIGN_PPM_FORMAT_PGM
                                                                                 : VIPS_FOREIGN_PPM_FORMAT_PPM));
        break;
    case Saver::Bmp: {
        // This libvips has no target saver for the ImageMagick formats, so
        // the encoded file is held once in memory and written through the
        // same target; the loader itself holds the image whole anyway.
        std::unique_ptr<VipsBlob, BlobUnref> blob(image.magicksave_buffer(options()->set("format", "bmp")));
        std::size_t length = 0;
        const void* data = vips_blob_get(blob.get(), &length);
        if (vips_target_write(target.get_target(), data, length) != 0 || vips_target_end(target.get_target()) != 0)
            throw vips::VError();
        break;
    }
    case Saver::Heif:
    case Saver::Avif: {
        auto* heif = options()->set("compression", saver == Saver::Heif ? VIPS_FOREIGN_HEIF_COMPRESSION_HEVC
                                                                        : VIPS_FOREIGN_HEIF_COMPRESSION_AV1);
        if (settings.quality) heif->set("Q", *settings.quality);
        image.heifsave_target(target, heif);
        break;
    }
    }
}

std::string firstLine(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
    return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

SaveOutcome saveToDescriptor(const VImage& image, Saver saver, int fd, bool strip,
                             const std::function<bool()>& cancelled, const SaveSettings& settings)
{
    if (needsVipsModules(saver)) loadVipsModules();
    DescriptorState state{fd, &cancelled};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) state.writeBack.emplace(fd);
    SaveOutcome outcome;
    vips::VTarget target(VIPS_TARGET(vips_target_custom_new()));
    g_signal_connect(target.get_target(), "write", G_CALLBACK(onWrite), &state);
    g_signal_connect(target.get_target(), "read", G_CALLBACK(onRead), &state);
    g_signal_connect(target.get_target(), "seek", G_CALLBACK(onSeek), &state);
    g_signal_connect(target.get_target(), "end", G_CALLBACK(onEnd), &state);
    // libvips's error text and the kept warning are the whole process's: the
    // encoder leaves them to the decoder, which may be failing beside it.
    try {
        if (state.refuse()) {
            outcome.cancelled = true;
            return outcome;
        }
        handOver(&state);
        encode(image, saver, target, strip, settings);
    } catch (const vips::VError& e) {
        outcome.saverError = firstLine(e.what());
        if (outcome.saverError.empty()) outcome.saverError = firstLine(takeLastVipsWarning());
        if (outcome.saverError.empty()) outcome.saverError = "the image library failed";
    }
    takeOver(&state);
    outcome.cancelled = state.wasCancelled;
    outcome.error = state.error;
    outcome.unfinished = outcome.saverError.empty() && !state.ended;
    // Our own record of a failure comes first: the saver's text then only
    // says that a write failed, if it says anything.
    if (outcome.cancelled || outcome.error != 0) outcome.saverError.clear();
    return outcome;
}

}  // namespace fx::io
