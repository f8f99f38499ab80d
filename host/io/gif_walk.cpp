#include "host/io/gif_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace fx::io {
namespace {

constexpr std::uint64_t kHeaderBytes = 13;  // signature, screen descriptor
constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;

// The colour table a packed field announces: 3 x 2^(n + 1) bytes, or none.
std::uint64_t colourTableBytes(unsigned char packed)
{
    return (packed & 0x80) != 0 ? std::uint64_t{3} << ((packed & 0x07) + 1) : 0;
}

// Single bytes of the file through a window read a block at a time.
class ByteCursor {
public:
    ByteCursor(std::uint64_t size, const ReadAt& read) : size_(size), read_(read), window_(kWindow) {}

    std::uint64_t at = 0;

    // The byte at `at`, which moves on; nothing past the end.
    std::optional<unsigned char> next()
    {
        if (at >= size_) return std::nullopt;
        if (at < start_ || at >= start_ + filled_) {
            start_ = at;
            filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - at));
            if (!read_(start_, std::span(window_.data(), filled_))) {
                filled_ = 0;
                return std::nullopt;
            }
        }
        return window_[static_cast<std::size_t>(at++ - start_)];
    }
    // Steps over `count` bytes; false when the file ends first.
    bool skip(std::uint64_t count)
    {
        if (size_ - std::min(at, size_) < count) return false;
        at += count;
        return true;
    }
    // Steps over a chain of data sub-blocks; false when the file ends
    // before its terminator.
    bool skipSubBlocks()
    {
        for (;;) {
            const auto length = next();
            if (!length) return false;
            if (*length == 0) return true;
            if (!skip(*length)) return false;
        }
    }

private:
    static constexpr std::size_t kWindow = 1 << 16;
    std::uint64_t size_;
    const ReadAt& read_;
    std::vector<unsigned char> window_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace

GifFrames walkGifFrames(std::uint64_t size, const ReadAt& read)
{
    GifFrames frames;
    std::array<unsigned char, kHeaderBytes> header{};
    if (size < kHeaderBytes || !read(0, header) ||
        (std::memcmp(header.data(), "GIF87a", 6) != 0 && std::memcmp(header.data(), "GIF89a", 6) != 0))
        return frames;
    ByteCursor cursor(size, read);
    cursor.at = kHeaderBytes;
    if (!cursor.skip(colourTableBytes(header[10]))) return frames;
    while (const auto introducer = cursor.next()) {
        if (*introducer == kTrailer) break;
        if (*introducer == kExtension) {
            if (!cursor.next() || !cursor.skipSubBlocks()) break;
        } else if (*introducer == kImage) {
            const std::uint64_t frame = frames.count++;
            // Position and size, then the packed field; its colour table and
            // the code size come before the data.
            constexpr std::uint64_t kBeforePacked = 8;
            const bool whole = cursor.skip(kBeforePacked) && [&] {
                const auto packed = cursor.next();
                return packed && cursor.skip(colourTableBytes(*packed) + 1) && cursor.skipSubBlocks();
            }();
            if (!whole) {
                frames.cut = frame;
                break;
            }
        } else {
            break;  // anything else ends the file for its loader too
        }
    }
    return frames;
}

std::optional<GifFrames> walkGifFrames(const std::filesystem::path& path)
{
    std::optional<GifFrames> frames;
    readFileAt(path, [&](std::uint64_t size, const ReadAt& read) { frames = walkGifFrames(size, read); });
    return frames;
}

}  // namespace fx::io
