/*
 * Converts between a caller's interleaved pixel bytes and the host's image with its separate alpha
 * plane. loadedFrom checks a view and splits it on the way in. On the way out, interleaved wraps a
 * finished image as a row source and passes it to copiedRows, which packs the rows without
 * padding. The channel count from channelsOf sets the step from pixel to pixel in both directions.
 */
#include "host/run/pixel_layouts.h"

#include <fmt/format.h>

namespace fx::run {

int channelsOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Grey: return 1;
    case PixelLayout::GreyAlpha: return 2;
    case PixelLayout::Rgb: return 3;
    case PixelLayout::Rgba: return 4;
    }
    // Reached only for a value that no case names; three channels then agree with the Rgb that
    // formatOf gives it.
    return 3;
}

PixelFormat formatOf(PixelLayout layout)
{
    return layout == PixelLayout::Grey || layout == PixelLayout::GreyAlpha ? PixelFormat::Grey : PixelFormat::Rgb;
}

io::LoadedImage loadedFrom(const PixelView& view)
{
    const auto channels = static_cast<std::size_t>(channelsOf(view.layout));
    // Checked while the sides are still signed: a negative one cast to size_t would become a huge
    // number.
    if (view.width < 1 || view.height < 1 || view.width > io::kMaxImageSide || view.height > io::kMaxImageSide)
        throw RunError(
            fmt::format("a {} x {} image: each side must be 1..{} pixels", view.width, view.height, io::kMaxImageSide));
    const auto width = static_cast<std::size_t>(view.width);
    const auto height = static_cast<std::size_t>(view.height);
    // The last row needs no padding after it: 10 x 3 Rgb pixels with a stride of 32 need 2 * 32 +
    // 30 = 94 bytes, not 96.
    if (view.stride < width * channels || view.bytes.size() < (height - 1) * view.stride + width * channels)
        throw RunError(fmt::format("the pixels of a {} x {} image with rows {} bytes apart need more than {} bytes",
                                   view.width, view.height, view.stride, view.bytes.size()));
    io::LoadedImage loaded;
    loaded.image = Image(view.width, view.height, formatOf(view.layout));
    const bool alpha = view.layout == PixelLayout::GreyAlpha || view.layout == PixelLayout::Rgba;
    // Alpha comes last in a pixel, so the number of colour bytes is also the index of the alpha
    // byte: 1 for GreyAlpha, 3 for Rgba.
    const std::size_t colour = alpha ? channels - 1 : channels;
    if (alpha) loaded.alpha.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = view.bytes.data() + y * view.stride;
        std::uint8_t* out = loaded.image.row(static_cast<int>(y)).data();
        for (std::size_t x = 0; x < width; ++x, in += channels) {
            std::copy(in, in + colour, out + x * colour);
            if (alpha) loaded.alpha[y * width + x] = in[colour];
        }
    }
    // Alpha counts as a band here, so Rgba gives 4 although the image itself holds three channels.
    loaded.sourceBands = static_cast<int>(channels);
    return loaded;
}

Pixels interleaved(const Image& image, std::span<const std::uint8_t> alpha)
{
    io::WholeImageRows rows(image, alpha);
    return copiedRows(rows, {});
}

PixelView viewOf(const Pixels& pixels)
{
    return {pixels.width, pixels.height,
            static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(channelsOf(pixels.layout)), pixels.layout,
            pixels.bytes};
}

Pixels copiedRows(io::RowSource& rows, const std::function<bool()>& cancelled)
{
    const bool grey = rows.format() == PixelFormat::Grey;
    const PixelLayout layout = rows.hasAlpha() ? (grey ? PixelLayout::GreyAlpha : PixelLayout::Rgba)
                                               : (grey ? PixelLayout::Grey : PixelLayout::Rgb);
    const auto channels = static_cast<std::size_t>(channelsOf(layout));
    const auto colour = static_cast<std::size_t>(bytesPerPixel(rows.format()));
    const auto width = static_cast<std::size_t>(rows.width());
    Pixels pixels{rows.width(), rows.height(), layout,
                  std::vector<std::uint8_t>(width * static_cast<std::size_t>(rows.height()) * channels)};
    for (int y = 0; y < rows.height(); ++y) {
        // Cancelling is asked first, so a true answer throws before the row is acquired and leaves
        // nothing to release.
        if ((cancelled && cancelled()) || !rows.acquire(y, 1)) throw io::Cancelled();
        const auto in = rows.colourRow(y);
        const auto alpha = rows.alphaRow(y);
        std::uint8_t* out = pixels.bytes.data() + static_cast<std::size_t>(y) * width * channels;
        for (std::size_t x = 0; x < width; ++x, out += channels) {
            std::copy_n(in.data() + x * colour, colour, out);
            if (!alpha.empty()) out[colour] = alpha[x];
        }
        rows.release();
    }
    // Reached only once the last row is copied; a cancelled copy throws past it.
    rows.finished();
    return pixels;
}

}  // namespace fx::run
