/*
 * Turns decoded samples into 8-bit ones, choosing the way by the image's band format. Unsigned 8-
 * and 16-bit samples go through a lookup table built for the given maximum, which sampleMaximum
 * can supply from the image's metadata; signed and 32-bit integers are shifted, and floating-point
 * ones scaled. The maximum plays no part outside the two table cases.
 */
#include "host/io/depth_reduction.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/io/error.h"
#include "host/io/pixel_conversion.h"

namespace fx::io {

namespace {

using vips::VImage;

// A table from every value of `format` to its 8-bit level.
VImage reductionTable(VipsBandFormat format, int maximum)
{
    const std::size_t entries = format == VIPS_FORMAT_UCHAR ? 256 : 65536;
    std::vector<std::uint8_t> table(entries);
    for (std::size_t v = 0; v < entries; ++v)
        table[v] = reduceSample(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(maximum));
    // The pixels are copied, so the image does not depend on `table`, which is gone on return.
    return VImage(vips_image_new_from_memory_copy(table.data(), table.size(), static_cast<int>(entries), 1, 1,
                                                  VIPS_FORMAT_UCHAR));
}

}  // namespace

std::string deeperSamples(const VImage& image)
{
    switch (image.format()) {
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT: return "16-bit";
    case VIPS_FORMAT_UINT:
    case VIPS_FORMAT_INT: return "32-bit";
    case VIPS_FORMAT_FLOAT:
    case VIPS_FORMAT_DOUBLE: return "floating-point";
    default: return {};
    }
}

int sampleMaximum(const VImage& image)
{
    const int full = image.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
    // libvips keeps it as a double.
    if (image.get_typeof("ppm-max-value") != G_TYPE_DOUBLE) return full;
    // In a 16-bit image a stated 1023 is used as it is, while 0 or 70000 falls back to 65535.
    const double stated = image.get_double("ppm-max-value");
    // PBM has none to speak of; a PNM beyond its sample size is not read.
    return stated >= 1 && stated <= full ? static_cast<int>(stated) : full;
}

VImage toEightBits(const VImage& image, int maximum, const std::string& shown)
{
    switch (image.format()) {
    case VIPS_FORMAT_UCHAR: return maximum == 255 ? image : image.maplut(reductionTable(VIPS_FORMAT_UCHAR, maximum));
    case VIPS_FORMAT_USHORT: return image.maplut(reductionTable(VIPS_FORMAT_USHORT, maximum));
    case VIPS_FORMAT_UINT: return (image >> 24).cast(VIPS_FORMAT_UCHAR);
    case VIPS_FORMAT_CHAR:
    case VIPS_FORMAT_SHORT:
    case VIPS_FORMAT_INT: {
        // Each shift brings the type's largest value to the top of 8 bits: 127 << 1 is 254, 32767
        // >> 7 is 255.
        const int shift = image.format() == VIPS_FORMAT_CHAR ? -1 : image.format() == VIPS_FORMAT_SHORT ? 7 : 23;
        const VImage wide = image.cast(VIPS_FORMAT_INT);
        const VImage positive = (wide < 0).ifthenelse(0.0, wide);
        return (shift < 0 ? positive << 1 : positive >> shift).cast(VIPS_FORMAT_UCHAR);
    }
    case VIPS_FORMAT_FLOAT:
    // A sample of 0.25 becomes 63.75 and then 64; the cast alone would cut it to 63.
    case VIPS_FORMAT_DOUBLE: return image.linear(255.0, 0.0).rint().cast(VIPS_FORMAT_UCHAR);
    default: throw Error(fmt::format("cannot read '{}': complex-valued images are not supported", shown));
    }
}

}  // namespace fx::io
