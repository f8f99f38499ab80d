/*
 * Reads a text PNM, kinds 1 to 3, into interleaved 8-bit samples. The header is read from the
 * stream again and must agree with the size the caller passes; values are then taken in file order
 * until the image is full. Each failure found here throws, so a returned image is complete.
 */
#include "host/io/plain_pnm.h"

#include <fmt/format.h>

#include <string>

#include "host/io/error.h"
#include "host/io/pixel_conversion.h"
#include "host/io/pnm_header.h"

namespace fx::io {

PlainPnm readPlainPnm(std::istream& in, int width, int height)
{
    PnmScanner scan(in);
    const PnmHeader header = readPnmHeader(scan);
    const char kind = header.kind;
    if (kind < '1' || kind > '3') throw Error("it is not a plain PNM file");
    if (header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height))
        throw Error("its header changed while it was read");
    const std::uint32_t maxValue = header.maxValue;

    PlainPnm image;
    image.width = width;
    image.height = height;
    image.bands = kind == '3' ? 3 : 1;
    // Widened before multiplying: 32767 x 32767 x 3 does not fit a 32-bit int.
    const std::size_t total =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(image.bands);
    // Reserved, not filled: pages are touched only as values arrive.
    image.samples.reserve(total);
    while (image.samples.size() < total) {
        scan.skipBlanks();
        const std::size_t done = image.samples.size();
        const int c = scan.peek();
        if (c == std::char_traits<char>::eof())
            throw Error(fmt::format("the file ends after {} of {} values", done, total));
        if (kind == '1') {
            // Each pixel is one digit; spaces between them are optional.
            if (c != '0' && c != '1') throw Error(fmt::format("value {} of {} is not 0 or 1", done + 1, total));
            scan.skip();
            // In a bitmap 1 is black, so it is stored as 0 and a 0 as 255.
            image.samples.push_back(c == '1' ? 0 : 255);
            continue;
        }
        const auto value = scan.number(65535);
        if (!value) throw Error(fmt::format("value {} of {} is not a number", done + 1, total));
        // A value above maxValue is clamped: with maxValue 15, 7 becomes 119 and 20 becomes 255.
        image.samples.push_back(reduceSample(*value, maxValue));
    }
    return image;
}

}  // namespace fx::io
