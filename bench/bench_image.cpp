/*
 * Reads a picture with libvips and forces it to a square of three 8-bit bands. It then shifts each
 * byte by a small hash of its position and hands the result back as an Image. From that RGB image
 * the other pixel formats are derived by per-pixel arithmetic, or the bytes are written out as a
 * PPM. Failures to load, scale or write surface as exceptions, and the owning pointers release the
 * buffer or file on the way out.
 */
#include "bench/bench_image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <vips/vips8>

namespace fx::bench {
namespace {

// A small integer hash of a position: grain from -4 to +4, triangular.
int grain(int x, int y, int channel)
{
    // Unsigned arithmetic, so the products wrap instead of overflowing; position (0, 0) in channel
    // 0 hashes to 0 and gets grain -4.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(channel) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // Two values of 0 to 4 add up to 0 to 8, with 4 the likeliest sum. Both are cast to int first,
    // because subtracting 4 from an unsigned sum would wrap.
    return static_cast<int>(h % 5) + static_cast<int>((h >> 8) % 5) - 4;
}

}  // namespace

Image photograph(const std::filesystem::path& sample, int side)
{
    if (VIPS_INIT("fx-bench") != 0) throw std::runtime_error("libvips does not start");
    vips::VImage in = vips::VImage::new_from_file(sample.c_str());
    // Bands after the third, such as alpha, are dropped. A two-band file passes both adjustments
    // unchanged and is refused by the check after scaling.
    if (in.bands() > 3) in = in.extract_band(0, vips::VImage::option()->set("n", 3));
    if (in.bands() == 1) in = in.bandjoin({in, in});
    // Width and height get separate factors, so the aspect ratio is not kept: 3000 x 2000 to side
    // 4096 scales by about 1.37 and 2.05.
    vips::VImage scaled = in.resize(static_cast<double>(side) / in.width(),
                                    vips::VImage::option()->set("vscale", static_cast<double>(side) / in.height()));
    scaled = scaled.cast(VIPS_FORMAT_UCHAR);
    if (scaled.width() != side || scaled.height() != side || scaled.bands() != 3)
        throw std::runtime_error("the sample does not scale to " + std::to_string(side) + " pixels square");

    std::size_t size = 0;
    // The buffer belongs to the caller and comes from GLib's allocator, hence g_free, which also
    // runs if the size check throws.
    std::unique_ptr<void, decltype(&g_free)> bytes(scaled.write_to_memory(&size), &g_free);
    Image image(side, side, PixelFormat::Rgb);
    if (size != image.bytes().size()) throw std::runtime_error("unexpected size of the scaled sample");
    const auto* from = static_cast<const std::uint8_t*>(bytes.get());
    for (int y = 0; y < side; ++y) {
        std::uint8_t* row = image.row(y).data();
        const std::uint8_t* source = from + static_cast<std::size_t>(y) * image.stride();
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < 3; ++k) {
                const std::size_t i = static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(k);
                // The sum is an int, so 2 - 4 clamps to 0 and 253 + 4 to 255 rather than wrapping
                // round.
                row[i] = static_cast<std::uint8_t>(std::clamp(source[i] + grain(x, y, k), 0, 255));
            }
    }
    return image;
}

Image inFormat(const Image& rgb, PixelFormat format)
{
    if (format == PixelFormat::Rgb) return rgb;
    Image out(rgb.width(), rgb.height(), format);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const std::uint8_t* p = rgb.pixel(x, y);
            std::uint8_t* q = out.pixel(x, y);
            if (format == PixelFormat::Grey) {
                // The middle channel has no influence and the half is dropped: (200, 100, 50)
                // gives (200 + 50) / 2 = 125.
                q[0] = static_cast<std::uint8_t>((std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2);
            } else {
                // Channel 0 lands in the low five bits and bit 15 stays clear. (255, 128, 8)
                // becomes 31 + (16 << 5) + (1 << 10) = 0x061F, stored low byte first as 1F 06.
                const unsigned w = (p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10);
                q[0] = static_cast<std::uint8_t>(w & 0xFF);
                q[1] = static_cast<std::uint8_t>(w >> 8);
            }
        }
    return out;
}

void writePpm(const Image& rgb, const std::filesystem::path& file)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fprintf(out.get(), "P6\n%d %d\n255\n", rgb.width(), rgb.height());
    const auto bytes = rgb.bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace fx::bench
