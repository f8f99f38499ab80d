/*
 * Moves pixels between GEGL buffers and packed 8-bit arrays, with babl converting both ways. The
 * layout chosen on reading travels with the pixels, and writing takes its format, channel count
 * and stride from it.
 */
#include "host/gimp/drawable_pixels.h"

#include <gegl.h>

#include <memory>

#include "host/run/pixel_layouts.h"

namespace fx::gimp {
namespace {

// GIMP hands its caller a reference to the buffer; dropping it here covers every way out,
// exceptions included.
struct BufferUnref {
    void operator()(GeglBuffer* buffer) const { g_object_unref(buffer); }
};
using BufferRef = std::unique_ptr<GeglBuffer, BufferUnref>;

// The 8-bit perceptual format of `layout` in the drawable's colour space.
const Babl* byteFormat(gint32 drawable, run::PixelLayout layout)
{
    const char* name = "R'G'B' u8";
    switch (layout) {
    case run::PixelLayout::Grey: name = "Y' u8"; break;
    case run::PixelLayout::GreyAlpha: name = "Y'A u8"; break;
    case run::PixelLayout::Rgb: name = "R'G'B' u8"; break;
    case run::PixelLayout::Rgba: name = "R'G'B'A u8"; break;
    }
    return babl_format_with_space(name, babl_format_get_space(gimp_drawable_get_format(drawable)));
}

run::PixelLayout layoutOf(gint32 drawable)
{
    const bool alpha = gimp_drawable_has_alpha(drawable);
    // Whatever is not grey is taken as RGB, an indexed drawable too.
    if (gimp_drawable_is_gray(drawable)) return alpha ? run::PixelLayout::GreyAlpha : run::PixelLayout::Grey;
    return alpha ? run::PixelLayout::Rgba : run::PixelLayout::Rgb;
}

}  // namespace

run::Pixels readDrawable(gint32 drawable)
{
    const BufferRef buffer(gimp_drawable_get_buffer(drawable));
    run::Pixels pixels;
    pixels.width = gegl_buffer_get_width(buffer.get());
    pixels.height = gegl_buffer_get_height(buffer.get());
    pixels.layout = layoutOf(drawable);
    // Rows have no padding: 100 pixels of four channels take 400 bytes.
    const auto stride = static_cast<std::size_t>(pixels.width) * run::channelsOf(pixels.layout);
    pixels.bytes.resize(stride * static_cast<std::size_t>(pixels.height));
    const GeglRectangle all{0, 0, pixels.width, pixels.height};
    gegl_buffer_get(buffer.get(), &all, 1.0, byteFormat(drawable, pixels.layout), pixels.bytes.data(),
                    static_cast<gint>(stride), GEGL_ABYSS_NONE);
    return pixels;
}

void writeShadow(gint32 drawable, const run::Pixels& pixels, const Area& area)
{
    const BufferRef shadow(gimp_drawable_get_shadow_buffer(drawable));
    const auto channels = static_cast<std::size_t>(run::channelsOf(pixels.layout));
    const auto stride = static_cast<std::size_t>(pixels.width) * channels;
    const GeglRectangle rect{area.x, area.y, area.width, area.height};
    // The area's first byte in the whole drawable's array: for x 10, y 5 in rows of 100
    // three-channel pixels, 5 * 300 + 10 * 3 = 1530. The stride stays that of the full row, so
    // GEGL steps over the pixels beside the area.
    const auto* first =
        pixels.bytes.data() + static_cast<std::size_t>(area.y) * stride + static_cast<std::size_t>(area.x) * channels;
    gegl_buffer_set(shadow.get(), &rect, 0, byteFormat(drawable, pixels.layout), first, static_cast<gint>(stride));
    // GIMP's own process sees the tiles written here once they are flushed.
    gegl_buffer_flush(shadow.get());
}

}  // namespace fx::gimp
