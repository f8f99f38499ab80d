// One run of an effect, as every front end makes it: the source decoded on
// one thread while the plug-in works on this one and the encoder writes its
// finished rows behind it on a third; the image turned upright, its alpha
// kept (and moved with the pixels by an effect that moves them), its
// metadata carried, the read limits held and the output written whole or
// not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/core/image.h"
#include "host/core/image_host.h"
#include "host/io/image_file.h"
#include "host/run/effect_settings.h"

namespace fx::run {

// An input, output or processing failure; the message is one line, in fx's
// style ("'PATH': what (reason)").
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect's panel did not open: `file` is the plug-in's module name.
class PanelNotOpened : public RunError {
public:
    explicit PanelNotOpened(std::string file)
        : RunError("the effect could not open its settings panel"), file(std::move(file))
    {
    }
    std::string file;
};

// 8-bit samples, interleaved.
enum class PixelLayout { Grey, GreyAlpha, Rgb, Rgba };
int channelsOf(PixelLayout layout);

// Pixels in memory: `stride` bytes from one row's start to the next.
struct PixelView {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    PixelLayout layout = PixelLayout::Rgb;
    std::span<const std::uint8_t> bytes;
};

// Pixels a run gives back, rows packed (stride = width x channels).
struct Pixels {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Rgb;
    std::vector<std::uint8_t> bytes;
};

struct FileSource {
    std::filesystem::path path;
};
// A stream (standard input), taken in whole before it is read.
struct StreamSource {
    int fd;
};
// An image file's bytes.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
};
using Source = std::variant<FileSource, StreamSource, MemorySource, PixelView>;

// The result rows as a writer takes them (each band acquired, finished()
// once all are read), what was read beside them and how they would be
// written; called on the encoder's thread, and again after a first call
// was abandoned. Throws io::Cancelled when a row never becomes final or
// `cancelled` answers true.
using RowWriter = std::function<void(io::RowSource& rows, const io::LoadedImage& source,
                                     const io::WriteOptions& options, const std::function<bool()>& cancelled)>;

// A file, written in the format `format` names (".png"), else its extension's.
struct FileSink {
    std::filesystem::path path;
    std::string format;
};
// A stream (standard output), written once the image is encoded; no format:
// `chooseFormat` names one from what was read.
struct StreamSink {
    int fd;
    std::string format;
    std::function<std::string(const io::LoadedImage&)> chooseFormat;
};
// The file's bytes in memory.
struct MemorySink {
    std::string format;  // ".png"
    std::vector<std::uint8_t>* bytes;
};
// The pixels, in the source's layout.
struct PixelSink {
    Pixels* pixels;
};
// The rows handed to `write`, for an output in `format` (".png"), or in the
// one `chooseFormat` names from what was read when it is empty: it says
// whether alpha is kept.
struct RowSink {
    RowWriter write;
    std::string format;
    std::function<std::string(const io::LoadedImage&)> chooseFormat;
};
using Sink = std::variant<FileSink, StreamSink, MemorySink, PixelSink, RowSink>;

// --region's rectangle as given; X and Y may be negative.
struct RegionSpec {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The region of a width x height image that `spec` names, clipped to it;
// throws RunError naming `sourceName` when nothing of it lies inside. No
// spec: the whole image.
Region clipRegion(const std::optional<RegionSpec>& spec, std::string_view text, int width, int height,
                  std::string_view sourceName);

struct RunRequest {
    std::filesystem::path plugin;
    // The effect's name ("wave"), for its rows; byName: the rows also say how
    // it stores its rows (a plug-in file named by path may store otherwise).
    std::string effect;
    bool byName = true;
    EffectSettings settings;
    std::optional<RegionSpec> region;  // none: the whole image
    std::string regionText;            // as given, for messages
    std::int32_t seed = 0;             // the clock the effect reads is fixed at it
    io::ReadOptions read;
    io::WriteOptions write;  // its format is the sink's
    std::string sourceName;  // how messages name the source
};

enum class Phase { Reading, Applying, Writing };

struct RunHooks {
    // Over the whole run, possibly from the decoder's and the encoder's
    // threads (one call at a time per phase); 0 <= done <= total, and each
    // phase of a run that completes ends at its total.
    std::function<void(Phase phase, int done, int total)> progress;
    // Asked often, from any of the run's threads: true stops the run.
    std::function<bool()> cancelled;
    // The settings passed the checks made before the source is read.
    std::function<void()> beforeRead;
};

struct RunOutcome {
    bool cancelled = false;        // nothing written
    bool unchanged = false;        // the effect changed no pixel
    std::string reducedSamples{};  // "16-bit": what the source's samples were reduced from
    bool alphaDropped = false;     // the source's alpha is lost in the output's format
    std::string format{};          // the extension written (".png"); empty for pixels
};

// Runs the effect from `source` into `sink`. Throws SettingRefused (a setting
// the panel refuses, before any pixel is read), RunError, PluginError (the
// plug-in cannot be loaded); what a hook throws passes through. A cancelled
// run writes nothing and leaves no temporary file.
RunOutcome runEffect(const RunRequest& request, const Source& source, const Sink& sink, const RunHooks& hooks = {});

// The formats of image (grey, colour) whose panel takes the settings, found
// before an image is read: with `requested` Auto, what both refuse is
// refused as the colour one says. Throws as runEffect does.
std::vector<PixelFormat> checkSettingsAhead(const RunRequest& request, io::RequestedFormat requested);

}  // namespace fx::run
