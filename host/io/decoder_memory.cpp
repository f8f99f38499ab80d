#include "host/io/decoder_memory.h"

#include <algorithm>

#include "host/io/header_checks.h"

namespace fx::io {

namespace {

// A progressive or multi-scan JPEG's coefficients: 64 of 2 bytes a block.
constexpr std::uint64_t kJpegBlockBytes = 64 * 2;
// The GIF loader draws each frame on an RGBA canvas of the whole screen.
constexpr std::uint64_t kGifCanvasBytes = 4;
// The WebP loader decodes the whole frame at once into an RGBA buffer.
constexpr std::uint64_t kWebpFrameBytes = 4;
// ImageMagick (16-bit quantum) caches every pixel as four 16-bit samples,
// and a palette image's (8 bits a pixel or fewer) colour index as one more.
constexpr std::uint64_t kMagickCacheBytes = 4 * 2;
constexpr std::uint64_t kMagickIndexBytes = 2;
// libheif decodes the whole picture into planes of up to 16 bits a
// sample, colour and alpha, before it is converted.
constexpr std::uint64_t kHeifPlaneBytes = 4 * 2;

// The BMP decoder's copy of the file's pixel rows, besides the cache: a
// run-length coded file is expanded into rows at least 256 bytes longer
// than a byte a pixel.
std::uint64_t bmpRowBytes(const BmpHeader& bmp, std::uint64_t width, std::uint64_t height)
{
    const std::uint64_t stored = (width * std::max(bmp.bitCount, 1u) + 31) / 32 * 4;
    const bool runLength = bmp.compression == 1 || bmp.compression == 2;
    return (runLength ? std::max(stored, width + 256) : stored) * height;
}

}  // namespace

std::uint64_t decoderHeldBytes(std::string_view format, const FileStructure& walked,
                               std::span<const unsigned char> head, std::uint64_t width, std::uint64_t height)
{
    const std::uint64_t pixels = width * height;
    if (format == "JPEG") return walked.jpegBufferedBlocks * kJpegBlockBytes;
    if (format == "GIF") return pixels * kGifCanvasBytes;
    if (format == "WebP") return pixels * kWebpFrameBytes;
    if (format == "HEIF") return pixels * kHeifPlaneBytes;
    if (format == "BMP") {
        const auto bmp = bmpHeader(head);
        if (!bmp) return pixels * (kMagickCacheBytes + kMagickIndexBytes + 4);
        const std::uint64_t index = bmp->bitCount <= 8 ? kMagickIndexBytes : 0;
        return pixels * (kMagickCacheBytes + index) + bmpRowBytes(*bmp, width, height);
    }
    return 0;
}

}  // namespace fx::io
