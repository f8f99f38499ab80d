#include "host/io/chunk_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

namespace fx::io {
namespace {

constexpr std::string_view kHolds = "more than the file holds";

std::uint32_t be32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint64_t be64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(be32(p)) << 32 | be32(p + 4);
}

// A chunk or box type as shown: its four letters when they are letters.
std::string typeName(const unsigned char* p, std::string_view kind)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = p[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '))
            return std::string("a ") + std::string(kind);
    }
    return fmt::format("its {} {}", std::string_view(reinterpret_cast<const char*>(p), 4), kind);
}

std::string walkPng(std::uint64_t size, const ReadAt& read)
{
    // A chunk: length, type, data, CRC; IEND ends the walk.
    for (std::uint64_t at = 8; size - at >= 8;) {
        std::array<unsigned char, 8> header{};
        if (!read(at, header)) return {};
        const std::uint64_t length = be32(header.data());
        const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
        // Pixel data is decoded as a stream, never held whole: a file cut
        // inside it is left to the decoder, which reads the header first.
        if (type == "IDAT" && length <= 0x7FFFFFFFu && length + 12 > size - at) return {};
        if (length > 0x7FFFFFFFu || length + 12 > size - at)
            return fmt::format("{} claims {} bytes, {}", typeName(header.data() + 4, "chunk"), length, kHolds);
        if (type == "IEND") return {};
        at += length + 12;
    }
    return {};
}

// A frame that the decoder reads (SOF0, SOF1, SOF2; SOF9, SOF10 with
// arithmetic coding) as its header gives it.
struct JpegFrame {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t components = 0;
    std::uint64_t blocks = 0;  // 8 x 8 blocks of all its components
    bool huffman = true;
    bool progressive = false;
};

// The frame header's size and components; none when a sampling factor is
// out of range (the decoder refuses that itself).
std::optional<JpegFrame> jpegFrame(unsigned marker, std::span<const unsigned char> data)
{
    if (data.size() < 6) return std::nullopt;
    JpegFrame frame{static_cast<std::uint64_t>(data[3]) << 8 | data[4],
                    static_cast<std::uint64_t>(data[1]) << 8 | data[2],
                    data[5],
                    0,
                    marker < 0xC8,
                    marker == 0xC2 || marker == 0xCA};
    if (frame.components == 0 || data.size() < 6 + 3 * frame.components) return std::nullopt;
    auto sampling = [&](std::size_t c) {
        return std::pair<unsigned, unsigned>(data[7 + 3 * c] >> 4, data[7 + 3 * c] & 0x0F);
    };
    std::uint64_t hMax = 1;
    std::uint64_t vMax = 1;
    for (std::size_t c = 0; c < frame.components; ++c) {
        const auto [h, v] = sampling(c);
        if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
        hMax = std::max<std::uint64_t>(hMax, h);
        vMax = std::max<std::uint64_t>(vMax, v);
    }
    for (std::size_t c = 0; c < frame.components; ++c) {
        const auto [h, v] = sampling(c);
        const std::uint64_t columns = (frame.width * h + hMax - 1) / hMax;
        const std::uint64_t rows = (frame.height * v + vMax - 1) / vMax;
        frame.blocks += ((columns + 7) / 8) * ((rows + 7) / 8);
    }
    return frame;
}

// The file seen through a window of 64 KiB, moved on as the walk goes.
class Window {
public:
    Window(std::uint64_t size, const ReadAt& read) : size_(size), read_(read) {}

    // The bytes from `offset` to the window's end, the window moved there
    // when `offset` lies outside it; none past the end or when unreadable.
    std::span<const unsigned char> from(std::uint64_t offset)
    {
        if (offset >= size_) return {};
        if (offset < start_ || offset - start_ >= bytes_.size()) {
            bytes_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(64 * 1024, size_ - offset)));
            start_ = offset;
            if (!read_(offset, bytes_)) bytes_.clear();
        }
        return std::span<const unsigned char>(bytes_).subspan(static_cast<std::size_t>(offset - start_));
    }

private:
    std::uint64_t size_;
    const ReadAt& read_;
    std::vector<unsigned char> bytes_;
    std::uint64_t start_ = 0;
};

// The offset of the first marker at or after `at` in entropy-coded data
// (where a 0xFF byte of data is followed by 0x00, and restart markers are
// part of the data); `size` when there is none.
std::uint64_t nextMarker(Window& window, std::uint64_t at, std::uint64_t size)
{
    while (at < size) {
        const auto bytes = window.from(at);
        if (bytes.empty()) return size;
        const auto* ff = static_cast<const unsigned char*>(std::memchr(bytes.data(), 0xFF, bytes.size()));
        if (ff == nullptr) {
            at += bytes.size();
            continue;
        }
        at += static_cast<std::uint64_t>(ff - bytes.data());
        const auto after = window.from(at + 1);
        if (after.empty()) return size;
        if (after[0] != 0x00 && after[0] != 0xFF && (after[0] < 0xD0 || after[0] > 0xD7)) return at;
        ++at;
    }
    return size;
}

constexpr std::string_view kEndsInScan = "it ends inside its scan data, with no end marker";

// A progressive (or multi-scan) JPEG's decoder takes in every scan before
// the first row comes out, holding the whole picture's coefficients: one
// cut short is refused here, before it does. From the first scan's data on,
// each segment between scans is stepped over by its length until the end
// marker.
std::string walkJpegScans(std::uint64_t at, std::uint64_t size, const ReadAt& read)
{
    Window window(size, read);
    for (;;) {
        at = nextMarker(window, at, size);
        std::array<unsigned char, 4> header{};
        if (size - at < 2 || !read(at, std::span(header).first(2))) return std::string(kEndsInScan);
        const unsigned marker = header[1];
        if (marker == 0xD9) return {};
        if (marker == 0x01 || marker == 0xD8) {  // no length
            at += 2;
            continue;
        }
        if (size - at < 4 || !read(at, header)) return std::string(kEndsInScan);
        const std::uint64_t length = static_cast<std::uint64_t>(header[2]) << 8 | header[3];
        if (length < 2 || length > size - at - 2)
            return fmt::format("its segment 0xFF{:02X} claims {} bytes, {}", marker, length, kHolds);
        at += 2 + length;
    }
}

// `bufferedBlocks` hears the frame's blocks if its decoder takes in every
// scan before the first row.
std::string walkJpeg(std::uint64_t size, const ReadAt& read, std::uint64_t& bufferedBlocks)
{
    // Markers after SOI, each segment's length counting itself, until the
    // first scan (whose entropy-coded data carries no lengths).
    std::optional<JpegFrame> frame;
    for (std::uint64_t at = 2; size - at >= 4;) {
        std::array<unsigned char, 5> header{};
        if (!read(at, std::span(header).first(4)) || header[0] != 0xFF) return {};
        const unsigned marker = header[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9) return {};
        const std::uint64_t length = static_cast<std::uint64_t>(header[2]) << 8 | header[3];
        if (length < 2 || length > size - at - 2)
            return fmt::format("its segment 0xFF{:02X} claims {} bytes, {}", marker, length, kHolds);
        const bool decodable = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
        if (decodable && !frame) {
            std::vector<unsigned char> data(static_cast<std::size_t>(length - 2));
            if (!read(at + 4, data)) return {};
            frame = jpegFrame(marker, data);
        }
        if (marker != 0xDA) {
            at += 2 + length;
            continue;
        }
        if (!frame) return {};
        // Every block of every component has its DC coefficient coded in
        // some scan, by a Huffman code of at least one bit: a file too short
        // for that is cut, and its decoder would make up the rest. Arithmetic
        // coding can hold a flat picture in a few bytes, so it is not bounded.
        const std::uint64_t scanStart = at + 2 + length;
        const std::uint64_t needed = (frame->blocks + 7) / 8;
        if (frame->huffman && needed > size - scanStart)
            return fmt::format("its scan data for {} x {} pixels needs at least {} bytes, {}", frame->width,
                               frame->height, needed, kHolds);
        // A first scan of only some components means more scans to come.
        const bool allInFirstScan =
            length >= 3 && read(at + 4, std::span(header).subspan(4, 1)) && header[4] == frame->components;
        if (frame->progressive || !allInFirstScan) {
            bufferedBlocks = frame->blocks;
            return walkJpegScans(scanStart, size, read);
        }
        return {};
    }
    return {};
}

std::uint64_t tiffTypeSize(unsigned type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11:
    case 13: return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18: return 8;
    default: return 0;  // unknown: its reader skips the tag
    }
}

std::string walkTiff(std::uint64_t size, const ReadAt& read)
{
    std::array<unsigned char, 16> header{};
    if (size < 8 || !read(0, std::span(header).first(8))) return {};
    const bool little = header[0] == 'I';
    auto u16 = [little](const unsigned char* p) -> std::uint64_t {
        return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1];
    };
    auto u32 = [little](const unsigned char* p) -> std::uint64_t {
        return little ? static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
                            static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24
                      : be32(p);
    };
    auto u64 = [&](const unsigned char* p) -> std::uint64_t { return little ? u32(p) | u32(p + 4) << 32 : be64(p); };
    const bool big = u16(header.data() + 2) == 43;
    std::uint64_t directory = 0;
    if (big) {
        if (size < 16 || !read(0, header)) return {};
        directory = u64(header.data() + 8);
    } else {
        directory = u32(header.data() + 4);
    }
    const std::uint64_t countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    const std::uint64_t inlineBytes = big ? 8 : 4;
    std::set<std::uint64_t> seen;
    // Directories chain until an offset of 0; a loop or thousands are refused by the reader itself.
    while (directory != 0 && seen.size() < 4096 && seen.insert(directory).second) {
        std::array<unsigned char, 8> count{};
        if (directory > size || countBytes > size - directory)
            return fmt::format("its directory at {} lies past the end of the file", directory);
        if (!read(directory, std::span(count).first(countBytes))) return {};
        const std::uint64_t entries = big ? u64(count.data()) : u16(count.data());
        const std::uint64_t table = directory + countBytes;
        // The reader itself takes at most 65535 tags in a directory.
        if (entries > 0xFFFF || entries * entryBytes + inlineBytes > size - table)
            return fmt::format("its directory at {} claims {} tags, {}", directory, entries, kHolds);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(entries * entryBytes + inlineBytes));
        if (!read(table, bytes)) return {};
        const unsigned char* p = bytes.data();
        for (std::uint64_t i = 0; i < entries; ++i, p += entryBytes) {
            const std::uint64_t tag = u16(p);
            const std::uint64_t unit = tiffTypeSize(static_cast<unsigned>(u16(p + 2)));
            const std::uint64_t n = big ? u64(p + 4) : u32(p + 4);
            if (unit == 0) continue;
            if (n > size / unit) return fmt::format("its tag {} claims {} values, {}", tag, n, kHolds);
            const std::uint64_t length = n * unit;
            if (length <= inlineBytes) continue;
            const std::uint64_t offset = big ? u64(p + 12) : u32(p + 8);
            if (offset > size || length > size - offset)
                return fmt::format("its tag {} claims {} bytes at {}, {}", tag, length, offset, kHolds);
        }
        directory = big ? u64(p) : u32(p);
    }
    return {};
}

std::string walkWebp(std::uint64_t size, const ReadAt& read)
{
    std::array<unsigned char, 8> header{};
    if (size < 12 || !read(0, header)) return {};
    const std::uint64_t riff =
        header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint64_t>(header[7]) << 24;
    if (riff > size - 8) return fmt::format("its RIFF header claims {} bytes, {}", riff, kHolds);
    for (std::uint64_t at = 12; at < size && size - at >= 8;) {
        if (!read(at, header)) return {};
        const std::uint64_t length =
            header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint64_t>(header[7]) << 24;
        if (length > size - at - 8)
            return fmt::format("{} claims {} bytes, {}", typeName(header.data(), "chunk"), length, kHolds);
        at += 8 + length + (length & 1);
    }
    return {};
}

std::string walkHeif(std::uint64_t size, const ReadAt& read)
{
    // Top-level boxes: 32-bit size, type, and a 64-bit size when the first is 1.
    for (std::uint64_t at = 0; size - at >= 8;) {
        std::array<unsigned char, 16> header{};
        if (!read(at, std::span(header).first(8))) return {};
        std::uint64_t length = be32(header.data());
        if (length == 0) return {};  // runs to the end of the file
        if (length == 1) {
            if (size - at < 16 || !read(at, header)) return {};
            length = be64(header.data() + 8);
        }
        if (length < 8 || length > size - at)
            return fmt::format("{} claims {} bytes, {}", typeName(header.data() + 4, "box"), length, kHolds);
        at += length;
    }
    return {};
}

}  // namespace

FileStructure walkStructure(std::string_view format, std::uint64_t fileSize, const ReadAt& read)
{
    FileStructure found;
    if (format == "PNG") found.claim = walkPng(fileSize, read);
    if (format == "JPEG") found.claim = walkJpeg(fileSize, read, found.jpegBufferedBlocks);
    if (format == "TIFF") found.claim = walkTiff(fileSize, read);
    if (format == "WebP") found.claim = walkWebp(fileSize, read);
    if (format == "HEIF") found.claim = walkHeif(fileSize, read);
    return found;
}

FileStructure walkStructure(std::string_view format, const std::filesystem::path& path)
{
    FileStructure found;
    readFileAt(path, [&](std::uint64_t size, const ReadAt& read) { found = walkStructure(format, size, read); });
    return found;
}

std::string oversizedClaim(std::string_view format, std::uint64_t fileSize, const ReadAt& read)
{
    return walkStructure(format, fileSize, read).claim;
}

std::string oversizedClaim(std::string_view format, const std::filesystem::path& path)
{
    return walkStructure(format, path).claim;
}

std::vector<FileRange> pngDroppedTextChunks(std::uint64_t fileSize, const ReadAt& read)
{
    // The text chunks whose keyword is XMP's, whichever their kind, and
    // the compressed ones, as their chunks' ranges.
    struct TextChunk {
        FileRange range;
        bool xmp = false;
        bool compressed = false;
    };
    std::vector<TextChunk> texts;
    for (std::uint64_t at = 8; fileSize - at >= 12;) {
        std::array<unsigned char, 8> header{};
        if (!read(at, header)) break;
        const std::uint64_t length = be32(header.data());
        const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
        if (type == "IEND" || length > fileSize - at - 12) break;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            // A keyword of 1 to 79 bytes and its NUL, then iTXt's compression flag.
            constexpr std::string_view kXmp = "XML:com.adobe.xmp";
            std::array<unsigned char, 81> start{};
            const auto got = std::span(start).first(static_cast<std::size_t>(std::min<std::uint64_t>(length, 81)));
            if (!read(at + 8, got)) break;
            const auto nul = static_cast<std::size_t>(std::find(got.begin(), got.end(), 0) - got.begin());
            const std::string_view keyword(reinterpret_cast<const char*>(got.data()), nul);
            const bool flagged = type == "iTXt" && nul + 1 < got.size() && got[nul + 1] != 0;
            texts.push_back({{at, length + 12}, nul < got.size() && keyword == kXmp, type == "zTXt" || flagged});
        }
        at += length + 12;
    }
    const auto lastXmp = std::find_if(texts.rbegin(), texts.rend(), [](const TextChunk& t) { return t.xmp; });
    std::vector<FileRange> dropped;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const bool kept = lastXmp != texts.rend() && it == std::prev(lastXmp.base());
        if (it->compressed && !kept) dropped.push_back(it->range);
    }
    return dropped;
}

std::vector<FileRange> pngDroppedTextChunks(const std::filesystem::path& path)
{
    std::vector<FileRange> dropped;
    readFileAt(path, [&](std::uint64_t size, const ReadAt& read) { dropped = pngDroppedTextChunks(size, read); });
    return dropped;
}

std::uint64_t animatedPngFrames(std::uint64_t fileSize, const ReadAt& read)
{
    // acTL and the first fcTL come before the pixel data, if at all.
    std::optional<std::uint64_t> animationFrames;
    bool defaultImageIsAFrame = false;
    for (std::uint64_t at = 8; fileSize - at >= 12;) {
        std::array<unsigned char, 12> header{};
        if (!read(at, header)) break;
        const std::uint64_t length = be32(header.data());
        const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
        if (type == "IDAT" || type == "IEND") break;
        if (type == "acTL" && length >= 8) animationFrames = be32(header.data() + 8);
        if (type == "fcTL") defaultImageIsAFrame = true;
        if (length > fileSize - at - 12) break;
        at += length + 12;
    }
    if (!animationFrames) return 0;
    return *animationFrames + (defaultImageIsAFrame ? 0 : 1);
}

std::uint64_t animatedPngFrames(const std::filesystem::path& path)
{
    std::uint64_t frames = 0;
    readFileAt(path, [&](std::uint64_t size, const ReadAt& read) { frames = animatedPngFrames(size, read); });
    return frames;
}

void readFileAt(const std::filesystem::path& path, const std::function<void(std::uint64_t, const ReadAt&)>& walk)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;  // the decoder reports what it cannot open
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0) {
        walk(static_cast<std::uint64_t>(end), [fd](std::uint64_t offset, std::span<unsigned char> out) {
            std::size_t done = 0;
            while (done < out.size()) {
                const ssize_t got =
                    ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                done += static_cast<std::size_t>(got);
            }
            return true;
        });
    }
    ::close(fd);
}

}  // namespace fx::io
