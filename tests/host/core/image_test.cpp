#include "host/core/image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fx {
namespace {

// A new image is black, whatever its size: its buffer comes zeroed from the
// system rather than written.
TEST(Image, ANewImageIsZeroAndCopiesCompareByPixels)
{
    for (const PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb}) {
        // Small ones come from the heap's reused blocks, large ones from fresh pages.
        for (const int side : {1, 7, 300, 3000}) {
            SCOPED_TRACE(side);
            {
                // Leave written memory behind for the next to reuse.
                Image used(side, side, format);
                std::fill(used.bytes().begin(), used.bytes().end(), std::uint8_t{0xA5});
            }
            Image image(side, side, format);
            ASSERT_EQ(image.bytes().size(),
                      static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * bytesPerPixel(format));
            EXPECT_TRUE(std::all_of(image.bytes().begin(), image.bytes().end(), [](std::uint8_t b) { return b == 0; }));
            Image copy = image;
            EXPECT_EQ(copy, image);
            copy.row(side - 1)[0] = 1;
            EXPECT_NE(copy, image);
            image = copy;
            EXPECT_EQ(image.row(side - 1)[0], 1);
        }
    }
}

}  // namespace
}  // namespace fx
