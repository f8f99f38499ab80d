// Reading an image file into the host's pixel formats and writing a result
// back, through libvips. Reads check the header (size, loader) before any
// pixel buffer is allocated; writes go through a temporary file, so a
// failure leaves the target as it was and the output may be the input (a
// device or a FIFO is written into once the image is encoded: AtomicOutput).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/image.h"
#include "host/core/zeroed_allocator.h"
#include "host/io/error.h"
#include "host/io/metadata.h"
#include "host/io/requested_format.h"
#include "host/io/row_source.h"
#include "host/io/save_settings.h"

namespace fx::io {

// Coordinates are signed 16-bit, so no side may exceed this.
inline constexpr int kMaxImageSide = 32767;

struct ReadLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;  // 256 megapixels
    std::uint64_t maxBytes = std::uint64_t{2} << 30;   // 2 GiB of pixel buffers
};

// Made untouched, as an Image is: decoding writes every byte.
using AlphaPlane = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

struct LoadedImage {
    Image image;
    AlphaPlane alpha;  // width * height bytes, or empty: no alpha
    Metadata metadata;
    int sourceBands = 0;         // bands in the file, alpha included
    bool depthReduced = false;   // the file had more than 8 bits per sample
    std::string reducedSamples;  // then what they were: "16-bit", "32-bit", "floating-point"
    std::string format;          // "PNG", "JPEG", ...
    bool storedLossily = false;  // JPEG, lossy WebP, HEIF

    bool hasAlpha() const { return !alpha.empty(); }
};

// What a file's header says, as the effect will be given the image.
struct ImageHeader {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb;
};

// What a caller hears during a read.
struct ReadHooks {
    // Called once the header is read and before any pixel is decoded, so
    // that a caller can refuse its settings before the long part; what it
    // throws passes through readImage.
    std::function<void(const ImageHeader&)> beforeDecode;
    // Called as rows are decoded, possibly from a libvips thread, one call
    // at a time: rows done, rows in all. Answering true stops the read with
    // Cancelled.
    std::function<bool(int done, int total)> onRows;
};

struct ReadOptions {
    RequestedFormat format = RequestedFormat::Auto;  // Auto: grey when the file has one colour channel, else RGB
    // The frame of a file that holds several (counting from 0); such a file
    // is refused without it. A path "NAME[N]" that is no file itself chooses
    // frame N of NAME.
    std::optional<int> page;
    // Turn the picture upright by its EXIF orientation, as a viewer shows
    // it; the output then says orientation 1. Without, the pixels stay as
    // stored and the output keeps the orientation.
    bool autoOrient = true;
    ReadLimits limits;
    // A binary PNM larger than this is read in strips rather than through a
    // mapping, whose pages would stay resident beside the decoded image;
    // below it the mapping keeps within 2.5 x the pixels + 64 MiB, and is
    // faster.
    std::uint64_t largestMappedPnm = std::uint64_t{64} << 20;
};

// Reads `path` as `options` say. Throws Error, or Cancelled when onRows
// asked.
LoadedImage readImage(const std::filesystem::path& path, const ReadOptions& options, const ReadHooks& hooks = {});

// A file opened as readImage opens it: the header read and checked, the
// beforeDecode hook called, the limits held, the metadata taken; the pixel
// buffers are made but not filled.
class OpenedImage {
public:
    OpenedImage(OpenedImage&&) noexcept;
    OpenedImage& operator=(OpenedImage&&) noexcept;
    ~OpenedImage();

    // All but the pixels, and the buffers decode() fills.
    LoadedImage& loaded() { return loaded_; }
    // Decodes the pixels, once, strip by strip from the top; it may run on
    // another thread, and a strip's rows are written before `onRows` hears
    // of them (rows done, rows in all; answering true stops the read with
    // Cancelled). Throws Error or Cancelled as readImage does.
    void decode(const std::function<bool(int done, int total)>& onRows);

    struct Decoder;

private:
    friend OpenedImage openImage(const std::filesystem::path&, const ReadOptions&, const ReadHooks&);
    friend OpenedImage openImageFromStream(int, const ReadOptions&, const ReadHooks&);
    OpenedImage(std::unique_ptr<Decoder> decoder, LoadedImage loaded);

    std::unique_ptr<Decoder> decoder_;
    LoadedImage loaded_;
    // Standard input: the copy it was read into, held until the decoder is
    // done, and the name messages give it.
    std::shared_ptr<const void> held_;
    std::string shownAs_;
};

// Opens `path` as readImage does, up to its pixels. Throws Error.
OpenedImage openImage(const std::filesystem::path& path, const ReadOptions& options, const ReadHooks& hooks = {});
LoadedImage readImage(const std::filesystem::path& path, RequestedFormat requested = RequestedFormat::Auto,
                      const ReadLimits& limits = {}, const ReadHooks& hooks = {});

struct WriteOptions {
    bool strip = false;
    SaveSettings save;  // checked before (checkSaveSettings)
    // The source's pixels were stored without loss: a WebP output is then
    // lossless unless a quality is given.
    bool losslessSource = false;
    // The extension of the format to write (".png"), whatever the path's
    // own; empty: the path's.
    std::string format;
};

// Writes `image` to `path` in the format its extension names (or
// options.format). `alpha`
// (width * height bytes, or empty) is put back where the format holds alpha;
// the metadata is carried where the format holds it, unless `strip`.
// `cancelled` (default: never) is asked before the save, before each write
// of it, possibly from libvips's worker threads, and once more just before
// the target is replaced; when it answers true nothing is written and
// Cancelled is thrown. Every write, flush and close is checked: a full disk
// is an Error, never a truncated file. Throws Error or Cancelled; the
// target is then as it was. `onProgress` hears the encoding's percentage,
// possibly from libvips's threads, one call at a time.
void writeImage(const std::filesystem::path& path, const Image& image, std::span<const std::uint8_t> alpha,
                const Metadata& metadata, const WriteOptions& options, const std::function<bool()>& cancelled = {},
                const std::function<void(int percent)>& onProgress = {});
void writeImage(const std::filesystem::path& path, const Image& image, std::span<const std::uint8_t> alpha,
                const Metadata& metadata, bool strip, const std::function<bool()>& cancelled = {},
                const std::function<void(int percent)>& onProgress = {});
// The same for rows that may still be becoming final: each is read once the
// source says it is (the image and its alpha are `rows`). A source that
// answers that its rows never will be fails the write: nothing is written.
void writeImage(const std::filesystem::path& path, RowSource& rows, const Metadata& metadata,
                const WriteOptions& options, const std::function<bool()>& cancelled = {},
                const std::function<void(int percent)>& onProgress = {});

// The same, with what was kept aside when `source` was read.
inline void writeImage(const std::filesystem::path& path, const Image& image, const LoadedImage& source,
                       WriteOptions options, const std::function<bool()>& cancelled = {},
                       const std::function<void(int percent)>& onProgress = {})
{
    options.losslessSource = !source.storedLossily;
    writeImage(path, image, source.alpha, source.metadata, options, cancelled, onProgress);
}
inline void writeImage(const std::filesystem::path& path, const Image& image, const LoadedImage& source, bool strip,
                       const std::function<bool()>& cancelled = {},
                       const std::function<void(int percent)>& onProgress = {})
{
    WriteOptions options;
    options.strip = strip;
    writeImage(path, image, source, options, cancelled, onProgress);
}

// Whether `settings` fit the format of the output `path` names; throws
// Error (saveSettingsMismatch) when they do not, or the extension names no
// format. The message names the output `shown`, or `path` when it is empty.
void checkSaveSettings(const std::filesystem::path& path, const SaveSettings& settings, std::string_view shown = {});

// The checks writeImage makes before it writes anything: the extension,
// the folder, the name's length, no folder or read-only file in the way.
// Lets a caller refuse an output before any long work. With `format`
// (".png") that extension is checked instead of the path's. Throws Error.
void checkOutputPath(const std::filesystem::path& path, const std::string& format = {});

// Whether writeImage takes this output path's extension.
bool isWritablePath(const std::filesystem::path& path);

}  // namespace fx::io
