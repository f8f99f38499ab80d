#include "host/io/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "host/io/atomic_output.h"
#include "host/io/chunk_walk.h"
#include "host/io/decoder_memory.h"
#include "host/io/depth_reduction.h"
#include "host/io/descriptor_save.h"
#include "host/io/eval_progress.h"
#include "host/io/format_allow_list.h"
#include "host/io/frame_fields.h"
#include "host/io/frames.h"
#include "host/io/header_checks.h"
#include "host/io/library_threads.h"
#include "host/io/memory_text.h"
#include "host/io/pixel_conversion.h"
#include "host/io/plain_pnm.h"
#include "host/io/pnm_header.h"
#include "host/io/row_image.h"
#include "host/io/stored_lossily.h"
#include "host/io/unmapped_source.h"
#include "host/io/vips_init.h"
#include "host/io/vips_modules.h"

namespace fx::io {

namespace {

using vips::VError;
using vips::VImage;

// The first line of libvips's error text, which can run to several lines.
std::string firstLine(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
    const auto end = text.find('\n');
    return std::string(text.substr(0, end));
}

// What went wrong, as one line: libvips's error text, else its latest
// warning, else nothing.
std::string vipsDetail(std::string_view errorText)
{
    std::string detail = firstLine(errorText);
    vips_error_clear();
    std::string warning = takeLastVipsWarning();
    return detail.empty() ? firstLine(warning) : detail;
}

std::string withDetail(std::string text, const std::string& detail)
{
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

// ---- reading ----

struct FileHead {
    std::array<unsigned char, kHeadBytes> bytes{};
    std::size_t size = 0;
    std::uint64_t fileSize = 0;
    std::span<const unsigned char> span() const { return {bytes.data(), size}; }
};

[[noreturn]] void throwReadError(const std::string& shown, int error)
{
    if (error == ENOENT) throw Error(fmt::format("cannot read '{}': no such file", shown));
    if (error == EACCES) throw Error(fmt::format("cannot read '{}': permission denied", shown));
    throw Error(fmt::format("cannot read '{}': {}", shown, std::generic_category().message(error)));
}

void checkRegular(const struct stat& st, const std::string& shown)
{
    if (S_ISDIR(st.st_mode)) throw Error(fmt::format("cannot read '{}': it is a folder", shown));
    if (!S_ISREG(st.st_mode)) throw Error(fmt::format("cannot read '{}': not a regular file", shown));
}

// Opens the file as a check that it is there and readable, and keeps its
// first bytes for the loader checks. Anything but a regular file is refused
// before it is opened: opening a FIFO would wait for a writer. O_NONBLOCK
// and a second look at the open file cover a swap in between.
FileHead readHead(const std::filesystem::path& path, const std::string& shown)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throwReadError(shown, errno);
    checkRegular(st, shown);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throwReadError(shown, errno);
    FileHead head;
    const bool statted = ::fstat(fd, &st) == 0;
    int error = errno;
    ssize_t got = 0;
    if (statted && S_ISREG(st.st_mode)) {
        do {
            got = ::read(fd, head.bytes.data(), head.bytes.size());
        } while (got < 0 && errno == EINTR);
        error = errno;
    }
    ::close(fd);
    if (!statted) throwReadError(shown, error);
    checkRegular(st, shown);
    if (got < 0) throwReadError(shown, error);
    if (got == 0) throw Error(fmt::format("cannot read '{}': empty file (0 bytes)", shown));
    head.size = static_cast<std::size_t>(got);
    head.fileSize = static_cast<std::uint64_t>(st.st_size);
    return head;
}

// The loaders that take text formats, whose refusal names the format.
bool takesText(std::string_view loader)
{
    return loader == "svgload" || loader == "matrixload" || loader == "csvload";
}

// The allowed loader for the file, by the same sniffing libvips does when it
// opens it. Refuses anything outside the allow-list before it is opened.
std::string chooseLoader(const std::filesystem::path& path, const std::string& shown, const FileHead& head,
                         std::string& formatName)
{
    vips_error_clear();
    if (mayNeedVipsModules(head.span())) loadVipsModules();
    const char* typeName = vips_foreign_find_load(path.c_str());
    // A file that starts as one of our formats but that its loader turns
    // down (another loader may then claim it) is damaged, not foreign.
    const auto signature = formatBySignature(head.span());
    auto damaged = [&] {
        return Error(
            fmt::format("cannot read '{}': damaged or truncated image (it starts as a {} file)", shown, *signature));
    };
    if (typeName == nullptr) {
        vips_error_clear();
        if (signature) throw damaged();
        throw Error(fmt::format("cannot read '{}': not an image file", shown));
    }
    const char* nickname = vips_nickname_find(g_type_from_name(typeName));
    const std::string loader = nickname != nullptr ? nickname : typeName;
    const auto allowed = allowedLoaderFormat(loader, head.span());
    if (!allowed) {
        if (signature) throw damaged();
        // Some loaders' sniffing takes plain text (files under /proc, whose
        // size reads as 0, go to the Radiance loader).
        if (!takesText(loader) && looksLikeText(head.span()))
            throw Error(fmt::format("cannot read '{}': not an image file", shown));
        const std::string refused = refusedLoaderFormat(loader);
        const std::string what = refused.empty() ? std::string("its format is") : refused + " files are";
        throw Error(
            fmt::format("cannot read '{}': {} not supported (fx reads {})", shown, what, readableFormatsText()));
    }
    formatName = std::string(*allowed);
    return loader;
}

// The decoded image as 1 or 3 colour bands of 8 bits, then alpha if kept.
VImage toDisplayable(VImage in, bool hasAlpha, const std::string& shown)
{
    const int maximum = sampleMaximum(in);
    const int colourBands = in.bands() - (hasAlpha ? 1 : 0);
    const VipsInterpretation interpretation = in.guess_interpretation();
    const bool greyLike = interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
    const bool rgbLike = interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB16;
    const bool unlabelled = interpretation == VIPS_INTERPRETATION_MULTIBAND;
    if ((colourBands == 1 && (greyLike || unlabelled)) || (colourBands == 3 && (rgbLike || unlabelled))) {
        return toEightBits(in, maximum, shown);
    }
    // CMYK, Lab, linear light and the rest go to sRGB first; libvips
    // carries and rescales the alpha band.
    VImage srgb =
        in.copy(VImage::option()->set("interpretation", interpretation)).colourspace(VIPS_INTERPRETATION_sRGB);
    srgb = toEightBits(srgb, srgb.format() == VIPS_FORMAT_USHORT ? 65535 : 255, shown);
    if (srgb.bands() != 3 + (hasAlpha ? 1 : 0))
        throw Error(fmt::format("cannot read '{}': unsupported colour layout ({} bands)", shown, in.bands()));
    return srgb;
}

std::vector<std::uint8_t> blobOf(const VImage& image, const char* field)
{
    if (image.get_typeof(field) != VIPS_TYPE_BLOB) return {};
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(image.get_image(), field, &data, &length) != 0 || data == nullptr) {
        vips_error_clear();
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + length};
}

struct SinkTarget {
    Image* image;
    AlphaPlane* alpha;
    int bands;
    const std::function<bool(int, int)>* onRows;
    bool stopped = false;
};

// A strip's rows converted straight into the image (and alpha) buffers.
int storeRows(VipsRegion* region, VipsRect* area, SinkTarget& target)
{
    Image& image = *target.image;
    const auto bpp = static_cast<std::size_t>(image.bytesPerPixel());
    const auto left = static_cast<std::size_t>(area->left);
    const auto width = static_cast<std::size_t>(area->width);
    const auto imageWidth = static_cast<std::size_t>(image.width());
    for (int y = area->top; y < area->top + area->height; ++y) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, area->left, y));
        std::span<std::uint8_t> alphaRow;
        if (target.bands == 2 || target.bands == 4)
            alphaRow = std::span(*target.alpha).subspan(static_cast<std::size_t>(y) * imageWidth + left, width);
        decodeRow(std::span<const std::uint8_t>(src, width * static_cast<std::size_t>(target.bands)), target.bands,
                  image.format(), image.row(y).subspan(left * bpp, width * bpp), alphaRow);
    }
    if (*target.onRows && (*target.onRows)(area->top + area->height, image.height())) {
        target.stopped = true;
        return -1;
    }
    return 0;
}

// Called by vips_sink_disc for each strip, in order, on its threads.
int storeStrip(VipsRegion* region, VipsRect* area, void* a)
{
    takeOver(a);
    const int answer = storeRows(region, area, *static_cast<SinkTarget*>(a));
    handOver(a);
    return answer;
}

// The file's header through the chosen loader; no pixels are decoded until
// decode(). Refuses a file that another loader took. Given `pieces`, the
// loader reads them (through read(), where it would map the file) instead
// of the file as it is.
VImage openHeader(const std::filesystem::path& path, const std::string& shown, const std::string& loader,
                  VipsAccess access, std::optional<int> page, const std::vector<SourcePiece>& pieces)
{
    VImage in;
    std::string expected = loader;
    try {
        auto* options = VImage::option()->set("access", access)->set("fail_on", failOnFor(loader));
        if (page) options->set("page", *page);
        if (!pieces.empty()) {
            vips::VSource source = splicedSource(path, pieces);
            if (source.get_object() == nullptr) throwReadError(shown, errno);
            in = VImage::new_from_source(source, "", options);
            expected += "_source";
        } else {
            in = VImage::new_from_file(path.c_str(), options);
        }
    } catch (const VError& e) {
        // The loader recognised the file, so a header it cannot read is damaged.
        throw Error(
            withDetail(fmt::format("cannot read '{}': damaged or truncated image", shown), vipsDetail(e.what())));
    }
    const char* usedLoader = nullptr;
    if (vips_image_get_string(in.get_image(), "vips-loader", &usedLoader) != 0 || usedLoader == nullptr ||
        expected != usedLoader) {
        vips_error_clear();
        throw Error(fmt::format("cannot read '{}': the file's format could not be confirmed", shown));
    }
    return in;
}

// The frame to read, as a loader option: none for a file of one frame.
// Refuses a file of several unless one of them was chosen; `frames` is how
// many it holds.
std::optional<int> framePage(const VImage& in, const std::string& loader, std::optional<int> page,
                             const std::filesystem::path& file, const std::string& shown, int& frames)
{
    frames = frameCount(in.get_image(), loader, file, page.value_or(0), shown);
    if (!page) {
        if (frames > 1)
            throw FramesError(fmt::format("cannot read '{}': it holds {} frames and fx reads one", shown, frames),
                              fmt::format("choose it with --page N, 0..{}, or as '{}[N]'", frames - 1, shown), frames);
        return std::nullopt;
    }
    if (*page >= frames) {
        if (frames == 1)
            throw Error(fmt::format("cannot read '{}': it has no frame {} (it holds one, frame 0)", shown, *page));
        throw Error(
            fmt::format("cannot read '{}': it has no frame {} (it holds {}, 0..{})", shown, *page, frames, frames - 1));
    }
    return loaderHasFrames(loader) ? page : std::nullopt;
}

void checkSides(std::int64_t width, std::int64_t height, const std::string& shown)
{
    if (width > kMaxImageSide || height > kMaxImageSide) {
        throw Error(fmt::format("cannot read '{}': {} x {} pixels is too large (at most {} pixels on a side)", shown,
                                width, height, kMaxImageSide));
    }
    if (width <= 0 || height <= 0) throw Error(fmt::format("cannot read '{}': the image is empty", shown));
}

// Whether the image has an alpha band to keep. The ImageMagick loader adds
// one to every BMP: it is dropped from a BMP that has none.
bool keepAlpha(VImage& in, const std::string& loader, const FileHead& head)
{
    if (vips_image_hasalpha(in.get_image()) == 0) return false;
    if (loader != "magickload" || bmpHasAlpha(head.span())) return true;
    in = in.extract_band(0, VImage::option()->set("n", in.bands() - 1));
    return false;
}

// What a read holds while it runs: fx's buffers, the decoded source in case
// its loader holds it whole (interlaced PNG, some TIFF layouts), and what
// the format's decoder holds for the whole picture besides.
struct ReadFootprint {
    std::int64_t width = 0;
    std::int64_t height = 0;
    PixelFormat format = PixelFormat::Rgb;
    bool hasAlpha = false;
    std::uint64_t sourcePixelBytes = 0;
    std::uint64_t decoderBytes = 0;
};

// The pixel count and the memory the read needs, against the limits.
void checkLimits(const ReadFootprint& read, const ReadLimits& limits, const std::string& shown)
{
    const auto pixels = static_cast<std::uint64_t>(read.width) * static_cast<std::uint64_t>(read.height);
    if (pixels > limits.maxPixels) {
        throw AdvisedError(fmt::format("cannot read '{}': {} x {} is {} pixels, more than the limit of {}", shown,
                                       read.width, read.height, pixels, limits.maxPixels),
                           "--limit-pixels or FX_LIMIT_PIXELS raises it");
    }
    const std::uint64_t needed =
        pixels *
            (static_cast<std::uint64_t>(bytesPerPixel(read.format) + (read.hasAlpha ? 1 : 0)) + read.sourcePixelBytes) +
        read.decoderBytes;
    if (needed > limits.maxBytes) {
        constexpr std::uint64_t kMiB = 1 << 20;
        throw AdvisedError(
            fmt::format("cannot read '{}': it needs about {} MiB of memory, more than the limit of {}", shown,
                        (needed + kMiB - 1) / kMiB, memoryLimit(limits.maxBytes)),
            "--limit-memory or FX_LIMIT_MEMORY raises it");
    }
}

// A BMP's loader decodes the whole picture before it tells its size, so
// the header's size is held against the limits before the loader runs, as
// colour in 8-bit bands.
void checkBmpHeader(const FileStructure& walked, const FileHead& head, RequestedFormat requested,
                    const ReadLimits& limits, const std::string& shown)
{
    const auto bmp = bmpHeader(head.span());
    if (!bmp) return;  // the loader says what is wrong
    checkSides(bmp->width, bmp->height, shown);
    const auto width = static_cast<std::uint64_t>(bmp->width);
    const auto height = static_cast<std::uint64_t>(bmp->height);
    const bool alpha = bmpHasAlpha(head.span());
    checkLimits({bmp->width, bmp->height, formatFor(requested, 3), alpha, alpha ? 4u : 3u,
                 decoderHeldBytes("BMP", walked, head.span(), width, height)},
                limits, shown);
}

// A PNM's header as fx reads it, before libvips reads it.
PnmHeader pnmHeaderOf(const std::filesystem::path& path, const std::string& shown)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throwReadError(shown, errno);
    try {
        return readPnmHeader(file);
    } catch (const Error& e) {
        throw Error(fmt::format("cannot read '{}': damaged image ({})", shown, e.what()));
    }
}

// The file without `dropped` (in order, apart), as the pieces a loader is
// given; none when nothing is dropped.
std::vector<SourcePiece> piecesWithout(const std::vector<FileRange>& dropped)
{
    if (dropped.empty()) return {};
    std::vector<SourcePiece> pieces;
    std::uint64_t at = 0;
    for (const FileRange& range : dropped) {
        if (range.offset > at) pieces.push_back({{}, at, range.offset - at});
        at = range.offset + range.length;
    }
    pieces.push_back({{}, at, kToEnd});
    return pieces;
}

// The size libvips read from a PNM's header, checked against fx's reading.
void checkPnmSize(const PnmHeader& pnm, const VImage& in, const std::string& shown)
{
    if (static_cast<std::uint32_t>(in.width()) != pnm.width || static_cast<std::uint32_t>(in.height()) != pnm.height)
        throw Error(
            fmt::format("cannot read '{}': damaged image (its header gives {} x {}, the image library read {} x "
                        "{})",
                        shown, pnm.width, pnm.height, in.width(), in.height()));
}

// A binary PNM too short for the pixels its header gives is refused before
// any buffer is made for them.
void checkPnmLength(const PnmHeader& pnm, const FileHead& head, const std::string& shown)
{
    if (pnm.binary() && head.fileSize - pnm.dataOffset < pnm.pixelBytes())
        throw Error(fmt::format("cannot read '{}': damaged or truncated image (its pixels are missing)", shown));
}

// A plain PNM's pixels, read by us and held in `plain`, as an image over them.
VImage plainPnmPixels(const std::filesystem::path& path, const VImage& in, const std::string& shown, PlainPnm& plain)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throwReadError(shown, errno);
    try {
        plain = readPlainPnm(file, in.width(), in.height());
    } catch (const Error& e) {
        throw Error(fmt::format("cannot read '{}': damaged or truncated image ({})", shown, e.what()));
    }
    if (file.bad()) throwReadError(shown, errno);
    VImage pixels = VImage::new_from_memory(plain.samples.data(), plain.samples.size(), plain.width, plain.height,
                                            plain.bands, VIPS_FORMAT_UCHAR);
    return pixels.copy(
        VImage::option()->set("interpretation", plain.bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

Metadata metadataOf(const VImage& in)
{
    return {blobOf(in, VIPS_META_ICC_NAME), blobOf(in, VIPS_META_EXIF_NAME), blobOf(in, VIPS_META_XMP_NAME)};
}

// The decoded image as the bands decode() takes, checked before any buffer
// is made for it.
VImage decodable(const VImage& in, bool hasAlpha, const std::string& shown)
{
    VImage ready;
    try {
        ready = toDisplayable(in, hasAlpha, shown);
    } catch (const VError& e) {
        throw Error(
            withDetail(fmt::format("cannot read '{}': cannot convert its colours", shown), vipsDetail(e.what())));
    }
    const int readyColourBands = ready.bands() - (hasAlpha ? 1 : 0);
    if ((readyColourBands != 1 && readyColourBands != 3) || ready.format() != VIPS_FORMAT_UCHAR ||
        ready.width() != in.width() || ready.height() != in.height()) {
        throw Error(fmt::format("cannot read '{}': unsupported pixel layout", shown));
    }
    return ready;
}

// ---- writing ----

void setBlob(VImage& image, const char* field, const std::vector<std::uint8_t>& blob)
{
    if (!blob.empty()) vips_image_set_blob_copy(image.get_image(), field, blob.data(), blob.size());
}

std::string lowerExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

struct OpenedImage::Decoder {
    VImage ready;
    PlainPnm plain;  // a plain PNM's pixels, which `ready` reads
    std::string shown;
};

OpenedImage openImage(const std::filesystem::path& given, const ReadOptions& options, const ReadHooks& hooks)
{
    ensureVipsStarted();
    takeLastVipsWarning();
    const std::string shown = given.string();
    const FrameChoice frame = chooseFrame(given, options.page);
    const std::filesystem::path& path = frame.file;
    const FileHead head = readHead(path, shown);
    LoadedImage loaded;
    // Before any loader, even its sniffing, reads past the header.
    FileStructure walked;
    if (const auto signature = formatBySignature(head.span())) {
        walked = walkStructure(*signature, path);
        if (!walked.claim.empty())
            throw Error(fmt::format("cannot read '{}': damaged or truncated image ({})", shown, walked.claim));
    }
    const std::string loader = chooseLoader(path, shown, head, loaded.format);
    refuseUnreadableFrames(loader, path, frame.page, shown);
    std::optional<PnmHeader> pnm;
    if (loader == "ppmload" && isPnm(head.span())) pnm = pnmHeaderOf(path, shown);
    // A PFM holds its rows bottom to top, and libvips gives them in file
    // order: turned over, which needs the rows at random.
    const bool pfm = pnm && pnm->pfm();
    const VipsAccess access = pfm ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL;
    std::vector<SourcePiece> pieces;
    if (pnm && pnm->hasComment) {
        // libvips misreads some comments: it is given the header without them.
        pieces = {SourcePiece{pnm->plainText()}, SourcePiece{{}, pnm->dataOffset, kToEnd}};
    } else if (pnm && pnm->binary() && !pfm && head.fileSize > options.largestMappedPnm) {
        // libvips maps a binary PNM, and the pages it reads stay resident
        // until the decode ends, beside the source and the result: a large
        // one is read in strips instead, a kernel copy a row slower.
        pieces = {SourcePiece{{}, 0, kToEnd}};
    } else if (loaded.format == "PNG") {
        pieces = piecesWithout(pngDroppedTextChunks(path));
    }
    if (loaded.format == "BMP") checkBmpHeader(walked, head, options.format, options.limits, shown);
    VImage in = openHeader(path, shown, loader, access, std::nullopt, pieces);
    if (pnm) checkPnmSize(*pnm, in, shown);
    const auto page = framePage(in, loader, frame.page, path, shown, loaded.frames);
    loaded.timing = frameTimingOf(in.get_image());
    // EXIF orientation 2..8: the picture is stored turned or mirrored. Turning
    // it upright needs the rows at random.
    const int stored = vips_image_get_orientation(in.get_image());
    const bool turn = options.autoOrient && stored != 1;
    if (page || turn) in = openHeader(path, shown, loader, turn ? VIPS_ACCESS_RANDOM : access, page, pieces);
    // An 8-bit CIELAB TIFF comes packed as LABQ, four bands of three colour
    // channels: unpacked, it converts like any Lab image.
    if (in.coding() == VIPS_CODING_LABQ) in = in.LabQ2Lab();
    if (pfm) in = in.flip(VIPS_DIRECTION_VERTICAL);
    if (turn) in = in.autorot();
    checkSides(in.width(), in.height(), shown);

    const bool hasAlpha = keepAlpha(in, loader, head);
    const PixelFormat format = formatFor(options.format, in.bands() - (hasAlpha ? 1 : 0));
    if (hooks.beforeDecode) hooks.beforeDecode({in.width(), in.height(), format});
    const auto width = static_cast<std::uint64_t>(in.width());
    const auto height = static_cast<std::uint64_t>(in.height());
    checkLimits({in.width(), in.height(), format, hasAlpha,
                 static_cast<std::uint64_t>(in.bands()) * static_cast<std::uint64_t>(vips_format_sizeof(in.format())),
                 decoderHeldBytes(loaded.format, walked, head.span(), width, height)},
                options.limits, shown);
    if (pnm) checkPnmLength(*pnm, head, shown);

    loaded.sourceBands = in.bands();
    loaded.depthReduced = vips_format_sizeof(in.format()) > 1;
    if (loaded.depthReduced) loaded.reducedSamples = deeperSamples(in);
    loaded.storedLossily = storedLossily(loaded.format, path);
    loaded.metadata = metadataOf(in);
    if (stored != 1) loaded.metadata.orientation = turn ? 1 : stored;
    auto decoder = std::make_unique<OpenedImage::Decoder>();
    decoder->shown = shown;
    const bool readByUs = pnm && !pnm->binary();
    decoder->ready = decodable(readByUs ? plainPnmPixels(path, in, shown, decoder->plain) : in, hasAlpha, shown);
    loaded.image = Image(in.width(), in.height(), format);
    if (hasAlpha)
        loaded.alpha = AlphaPlane(static_cast<std::size_t>(in.width()) * static_cast<std::size_t>(in.height()));
    return OpenedImage(std::move(decoder), std::move(loaded));
}

OpenedImage::OpenedImage(std::unique_ptr<Decoder> decoder, LoadedImage loaded)
    : decoder_(std::move(decoder)), loaded_(std::move(loaded))
{
}

OpenedImage::OpenedImage(OpenedImage&& other) noexcept = default;
OpenedImage& OpenedImage::operator=(OpenedImage&& other) noexcept = default;

OpenedImage::~OpenedImage()
{
    // The pipeline over the file goes before the file.
    decoder_.reset();
    held_.reset();
}

void OpenedImage::decode(const std::function<bool(int done, int total)>& onRows)
{
    if (!decoder_) throw std::logic_error("the image was decoded already");
    const auto decoder = std::move(decoder_);
    SinkTarget target{&loaded_.image, &loaded_.alpha, decoder->ready.bands(), &onRows};
    vips_error_clear();
    takeLastVipsWarning();
    takeTileFailure();
    handOver(&target);
    const bool failed = vips_sink_disc(decoder->ready.get_image(), storeStrip, &target) != 0;
    takeOver(&target);
    if (failed || takeTileFailure()) {
        if (target.stopped) {
            vips_error_clear();
            throw Cancelled();
        }
        std::string message = withDetail(fmt::format("cannot read '{}': damaged or truncated image", decoder->shown),
                                         vipsDetail(vips_error_buffer()));
        if (!shownAs_.empty()) message = renamed(std::move(message), decoder->shown, shownAs_);
        throw Error(message);
    }
}

LoadedImage readImage(const std::filesystem::path& given, const ReadOptions& options, const ReadHooks& hooks)
{
    OpenedImage opened = openImage(given, options, hooks);
    opened.decode(hooks.onRows);
    return std::move(opened.loaded());
}

LoadedImage readImage(const std::filesystem::path& path, RequestedFormat requested, const ReadLimits& limits,
                      const ReadHooks& hooks)
{
    ReadOptions options;
    options.format = requested;
    options.limits = limits;
    return readImage(path, options, hooks);
}

bool isWritablePath(const std::filesystem::path& path)
{
    return saverForExtension(path.extension().string()).has_value();
}

namespace {

SaverInfo checkedSaver(const std::filesystem::path& path)
{
    const std::string extension = lowerExtension(path);
    const auto saver = saverForExtension(extension);
    if (!saver) {
        const std::string shown = path.string();
        if (extension.empty())
            throw Error(fmt::format("cannot write '{}': the name has no extension to choose the image format ({})",
                                    shown, writableExtensionsText()));
        throw Error(fmt::format("cannot write '{}': no image format has the extension '{}' (fx writes {})", shown,
                                path.extension().string(), writableExtensionsText()));
    }
    return *saver;
}

}  // namespace

void checkOutputPath(const std::filesystem::path& path, const std::string& format)
{
    checkedSaver(format.empty() ? path : std::filesystem::path("output" + format));
    checkOutputTarget(path);
}

void checkSaveSettings(const std::filesystem::path& path, const SaveSettings& settings, std::string_view shown)
{
    const std::string name = shown.empty() ? path.string() : std::string(shown);
    const std::string mismatch = saveSettingsMismatch(checkedSaver(path).saver, settings, name);
    if (!mismatch.empty()) throw Error(mismatch);
}

void writeImage(const std::filesystem::path& path, const Image& image, std::span<const std::uint8_t> alpha,
                const Metadata& metadata, bool strip, const std::function<bool()>& cancelled,
                const std::function<void(int percent)>& onProgress)
{
    WriteOptions options;
    options.strip = strip;
    writeImage(path, image, alpha, metadata, options, cancelled, onProgress);
}

void writeImage(const std::filesystem::path& path, const Image& image, std::span<const std::uint8_t> alpha,
                const Metadata& metadata, const WriteOptions& options, const std::function<bool()>& cancelled,
                const std::function<void(int percent)>& onProgress)
{
    const auto pixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    if (!alpha.empty() && alpha.size() != pixels)
        throw Error(fmt::format("cannot write '{}': the alpha channel does not match the image size", path.string()));
    WholeImageRows rows(image, alpha);
    writeImage(path, rows, metadata, options, cancelled, onProgress);
}

void writeImage(const std::filesystem::path& path, RowSource& rows, const Metadata& metadata,
                const WriteOptions& options, const std::function<bool()>& cancelled,
                const std::function<void(int percent)>& onProgress)
{
    const bool strip = options.strip;
    ensureVipsStarted();
    const std::string shown = path.string();
    // The name that chooses the format.
    const std::filesystem::path named =
        options.format.empty() ? path : std::filesystem::path("output" + options.format);
    const std::string extension = lowerExtension(named);
    const SaverInfo saver = checkedSaver(named);
    checkSaveSettings(named, options.save, shown);
    if (rows.width() <= 0 || rows.height() <= 0)
        throw Error(fmt::format("cannot write '{}': the image is empty", shown));
    if (cancelled && cancelled()) throw Cancelled();

    AtomicOutput output(path);

    // A .pgm holds grey: converted by the host's rule rather than the
    // saver's. Formats without alpha get the colour as it is, not flattened.
    const RowLayout layout{&rows, extension == ".pgm", rows.hasAlpha() && saver.holdsAlpha};
    const int colourBands = layout.grey || rows.format() == PixelFormat::Grey ? 1 : 3;
    SaveOutcome outcome;
    try {
        VImage out = rowImage(layout);
        if (!strip) {
            if (iccProfileFits(metadata.icc, colourBands)) setBlob(out, VIPS_META_ICC_NAME, metadata.icc);
            setBlob(out, VIPS_META_EXIF_NAME, metadata.exif);
            setBlob(out, VIPS_META_XMP_NAME, metadata.xmp);
            if (metadata.orientation != 0) out.set(VIPS_META_ORIENTATION, metadata.orientation);
        }
        if (options.frames) setFrameLayout(out.get_image(), *options.frames);
        const EvalProgress progress(out, onProgress);
        outcome = saveToDescriptor(out, saver.saver, output.fd(), strip, cancelled,
                                   effectiveSettings(saver.saver, options.save, options.losslessSource));
        takeOver(&layout);
    } catch (const VError& e) {
        std::string detail = vipsDetail(e.what());
        throw Error(fmt::format("cannot write '{}': {}", shown, detail.empty() ? "the image library failed" : detail));
    }
    if (outcome.cancelled) throw Cancelled();
    if (outcome.error != 0)
        throw Error(fmt::format("cannot write '{}': {}", shown, std::generic_category().message(outcome.error)));
    if (!outcome.saverError.empty()) throw Error(fmt::format("cannot write '{}': {}", shown, outcome.saverError));
    if (outcome.unfinished)
        throw Error(fmt::format("cannot write '{}': the image library did not finish the file", shown));
    rows.finished();
    output.commit(cancelled);
}

}  // namespace fx::io
