/*
 * Presents a RowSource as a libvips image whose pixels are made on demand. rowImage only sets the
 * image's fields and registers generateRows; when libvips wants a region, that callback has
 * convertRows acquire the region's rows, convert them one by one into the region's memory and
 * release them. Errors go back to libvips as a message and -1.
 */
#include "host/io/row_image.h"

#include <cstring>
#include <exception>
#include <vector>

#include "host/io/library_threads.h"
#include "host/io/pixel_conversion.h"

namespace fx::io {
namespace {

int colourBandsOf(const RowLayout& layout)
{
    // Grey rows give one band even when the layout does not ask for grey.
    return layout.grey || layout.rows->format() == PixelFormat::Grey ? 1 : 3;
}

// Pixels left..left+width-1 of row y in the layout's colour bands.
void colourPixels(const RowLayout& layout, int y, std::size_t left, std::size_t width, std::uint8_t* out,
                  std::vector<std::uint8_t>& scratch)
{
    const PixelFormat format = layout.rows->format();
    const auto bpp = static_cast<std::size_t>(bytesPerPixel(format));
    // Cuts the row to the region's columns: left 10 and width 4 at 3 bytes a pixel are bytes 30 to
    // 41.
    const auto in = layout.rows->colourRow(y).subspan(left * bpp, width * bpp);
    if (format == PixelFormat::Grey || (format == PixelFormat::Rgb && !layout.grey)) {
        std::memcpy(out, in.data(), in.size());
        return;
    }
    std::span<const std::uint8_t> rgb = in;
    if (format == PixelFormat::Rgb555) {
        if (!layout.grey) {
            expand555Row(in, {out, width * 3});
            return;
        }
        // Grey from 15-bit pixels takes two steps, through 24-bit colour in `scratch`, which the
        // caller passes again for each row so that its memory is reused.
        scratch.resize(width * 3);
        expand555Row(in, scratch);
        rgb = scratch;
    }
    decodeRow(rgb, 3, PixelFormat::Grey, {out, width}, {});
}

// Interleaves the two rows, so RGB and A become RGBA. The alpha row's length gives the number of
// pixels.
void alphaAfterColour(std::span<const std::uint8_t> colour, std::span<const std::uint8_t> alpha, int colourBands,
                      std::uint8_t* out)
{
    const auto bands = static_cast<std::size_t>(colourBands);
    for (std::size_t x = 0; x < alpha.size(); ++x) {
        for (std::size_t b = 0; b < bands; ++b) *out++ = colour[x * bands + b];
        *out++ = alpha[x];
    }
}

// Held for a region's rows while they are converted.
class HeldRows {
public:
    HeldRows(RowSource& rows, int top, int count) : rows_(rows), held_(rows.acquire(top, count)) {}
    ~HeldRows()
    {
        // A failed acquire holds nothing, so release is called only after a successful one.
        if (held_) rows_.release();
    }
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;
    bool held() const { return held_; }

private:
    RowSource& rows_;
    bool held_;
};

int convertRows(VipsRegion* out, const RowLayout& layout)
{
    const VipsRect& area = out->valid;
    // Lives until the function returns, so the rows are released on each way out, a failed
    // conversion included.
    const HeldRows held(*layout.rows, area.top, area.height);
    if (!held.held()) {
        vips_error("fx", "the image's rows are not there");
        return -1;
    }
    // libvips calls this from C code, which cannot pass a C++ exception on, so one thrown by the
    // conversion becomes an error message and -1.
    try {
        const int colourBands = colourBandsOf(layout);
        const auto left = static_cast<std::size_t>(area.left);
        const auto width = static_cast<std::size_t>(area.width);
        std::vector<std::uint8_t> colour;
        std::vector<std::uint8_t> scratch;
        // Needed only with alpha; without it the colour goes straight into the region.
        if (layout.withAlpha) colour.resize(width * static_cast<std::size_t>(colourBands));
        for (int y = area.top; y < area.top + area.height; ++y) {
            auto* to = reinterpret_cast<std::uint8_t*>(VIPS_REGION_ADDR(out, area.left, y));
            if (!layout.withAlpha) {
                colourPixels(layout, y, left, width, to, scratch);
                continue;
            }
            colourPixels(layout, y, left, width, colour.data(), scratch);
            alphaAfterColour(colour, layout.rows->alphaRow(y).subspan(left, width), colourBands, to);
        }
    } catch (const std::exception& e) {
        vips_error("fx", "%s", e.what());
        return -1;
    }
    return 0;
}

int generateRows(VipsRegion* out, void*, void* a, void*, gboolean*)
{
    // Gets the same address that rowImage gives to handOver before it registers this callback.
    takeOver(a);
    const int answer = convertRows(out, *static_cast<const RowLayout*>(a));
    handOver(a);
    return answer;
}

}  // namespace

vips::VImage rowImage(const RowLayout& layout)
{
    const int colourBands = colourBandsOf(layout);
    const int bands = colourBands + (layout.withAlpha ? 1 : 0);
    VipsImage* image = vips_image_new();
    vips_image_init_fields(image, layout.rows->width(), layout.rows->height(), bands, VIPS_FORMAT_UCHAR,
                           VIPS_CODING_NONE, colourBands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, 1.0,
                           1.0);
    // Takes over the reference, so the image is freed if a step below throws.
    vips::VImage owned(image);
    handOver(&layout);
    if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(image, nullptr, generateRows, nullptr, const_cast<RowLayout*>(&layout), nullptr) != 0)
        throw vips::VError();
    return owned;
}

}  // namespace fx::io
