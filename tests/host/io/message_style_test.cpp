// fx's one style for messages about files, and libvips's wording made plain.
#include <gtest/gtest.h>

#include <string>

#include "host/io/message_style.h"

namespace fx::io {
namespace {

// One message before and after styledMessage. The name becomes part of the generated test's name,
// so it has to be unique in the list and made of letters, digits or underscores.
struct StyleCase {
    const char* name;
    std::string message;  // as the io layer composes it
    std::string styled;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in StyleCase's
// namespace. It prints the short name in place of two long messages.
void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageStyleTest : public ::testing::TestWithParam<StyleCase> {};

// A reason that explains itself replaces the verb, so "cannot read 'in.png': not an image file"
// becomes "'in.png': not an image file". A bare system reason keeps the verb and moves into
// brackets: "'in.png': cannot read (Input/output error)".
TEST_P(MessageStyleTest, PathFirstThenWhatThenTheReason)
{
    EXPECT_EQ(styledMessage(GetParam().message), GetParam().styled);
}

// The path in PathWithQuoteAndColon holds both a quote and a colon, so neither one alone marks its
// end. A message that names no file comes back unchanged. In the library cases the leading loader
// or class name goes, and so does ImageMagick's tail from the backquoted file name onwards, while
// useful numbers such as 4096 and 100 survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageStyleTest,
    ::testing::Values(
        StyleCase{"ReadWhat", "cannot read 'in.png': not an image file", "'in.png': not an image file"},
        StyleCase{"ReadSystemReason", "cannot read 'in.png': Input/output error",
                  "'in.png': cannot read (Input/output error)"},
        StyleCase{"WriteWhat", "cannot write 'out': it is a folder", "'out': it is a folder"},
        StyleCase{"WriteSystemReason", "cannot write 'o/x.bmp': No space left on device",
                  "'o/x.bmp': cannot write (No space left on device)"},
        StyleCase{"PathWithQuoteAndColon", "cannot read 'it's: here.png': no such file",
                  "'it's: here.png': no such file"},
        StyleCase{"NoPath", "cannot start the image library (libvips)", "cannot start the image library (libvips)"},
        StyleCase{
            "ImageMagickLoader",
            "cannot read 'in.bmp': damaged or truncated image (magick2vips: libMagick error: improper image header "
            "`in.bmp' @ error/bmp.c/ReadBMPImage/637)",
            "'in.bmp': damaged or truncated image (improper image header)"},
        StyleCase{
            "ImageMagickWarning",
            "cannot read 'in.bmp': damaged or truncated image (magick2vips: libMagick warning: insufficient image "
            "data in file `in.bmp' @ warning/bmp.c/ReadBMPImage/684)",
            "'in.bmp': damaged or truncated image (insufficient image data in file)"},
        StyleCase{"LibraryClassPrefix",
                  "cannot read 'in.png': damaged or truncated image (VipsForeignLoadPng: out of order read at line 4)",
                  "'in.png': damaged or truncated image (out of order read at line 4)"},
        StyleCase{"LoaderPrefix", "cannot read 'in.tif': damaged or truncated image (tiff2vips: read error)",
                  "'in.tif': damaged or truncated image (read error)"},
        StyleCase{"MemoryAreaTooSmall",
                  "cannot read 'in.pgm': damaged or truncated image (vips_image_new_from_memory: memory area too small "
                  "--- should be 4096 bytes, you passed 100)",
                  "'in.pgm': damaged or truncated image (the pixel data is shorter than the image's size needs (4096 "
                  "bytes, 100 given))"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fx::io
