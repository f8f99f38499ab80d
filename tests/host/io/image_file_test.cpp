/*
 * Checks that pictures survive being read and written as files: pixels, alpha, metadata, depth,
 * orientation, limits, errors and cancelling. Most tests make an input in a temporary folder with
 * libvips itself, pass it through readImage and often writeImage, then decode the output with
 * libvips again, so a mistake shared by fx's reader and writer cannot hide itself. Expected pixels
 * come from one arithmetic pattern or are worked out in the test. Failures are listed in a table
 * that a single parameterised test runs, comparing the folder before and after. The fixture has to
 * start libvips and load its modules before any image is made.
 */
#include "host/io/image_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/format_allow_list.h"
#include "host/io/vips_init.h"
#include "host/io/vips_modules.h"
#include "tests/support/unprivileged.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;
using fxtest::passesUnprivileged;
using vips::VImage;
using Bytes = std::vector<std::uint8_t>;

// Sample c of pixel (x, y): a pattern that reaches 0 and 255.
std::uint8_t sample(int x, int y, int c)
{
    // The sum is taken as an int and wraps at 256: sample (1, 2, 1) is 37 + 182 + 53 = 272, so 16.
    // It does not depend on the number of bands, which lets a test compare the colour of a
    // four-band picture with a three-band pattern.
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) % 256);
}

// Rows from top to bottom, with the bands of a pixel side by side and no padding between rows.
// Tests compare whole buffers with this, so the order of the three loops matters.
Bytes pattern(int width, int height, int bands)
{
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bands; ++c) out.push_back(sample(x, y, c));
    return out;
}

// The samples are copied, so the caller's buffer may go away once this returns. Size is in bytes,
// not samples: twelve 16-bit samples need 24. The interpretation is given by hand because the raw
// samples cannot tell colour from grey.
VImage imageOf(const void* data, std::size_t size, int width, int height, int bands, VipsBandFormat format,
               VipsInterpretation interpretation)
{
    VImage image(vips_image_new_from_memory_copy(data, size, width, height, bands, format));
    return image.copy(VImage::option()->set("interpretation", interpretation));
}

// Two bands mean grey with alpha and four mean colour with alpha, so the limit between grey and
// sRGB lies at two, not at one.
VImage imageOf(const Bytes& data, int width, int height, int bands)
{
    return imageOf(data.data(), data.size(), width, height, bands, VIPS_FORMAT_UCHAR,
                   bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
}

// Decodes with libvips rather than readImage, so that what writeImage made is judged
// independently. Pass bands where the layout matters: the bytes alone do not tell 6 grey pixels
// from 2 RGB ones.
Bytes pixelsOf(const fs::path& path, int* bands = nullptr)
{
    VImage image = VImage::new_from_file(path.c_str());
    if (bands != nullptr) *bands = image.bands();
    std::size_t size = 0;
    void* data = image.write_to_memory(&size);
    Bytes out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    // write_to_memory hands over a buffer that the caller must free with g_free, so the bytes are
    // copied out first.
    g_free(data);
    return out;
}

Bytes fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void putFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller reads it or cuts it. Binary mode and the string's own length let the text hold zero
    // bytes.
    std::ofstream(path, std::ios::binary) << text;
}

Bytes blobOf(const VImage& image, const char* field)
{
    // A type of 0 means the image has no such field. It is answered with an empty vector, so a
    // test can check that a profile is absent without handling a libvips error.
    if (image.get_typeof(field) == 0) return {};
    const void* data = nullptr;
    std::size_t length = 0;
    vips_image_get_blob(image.get_image(), field, &data, &length);
    // The blob still belongs to the image, and callers often pass a temporary image, so the bytes
    // are copied before returning.
    return {static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length};
}

// Takes the sRGB profile that libvips has built in, so no profile file is needed. The blob is a
// counted reference, released only after its bytes have been copied.
Bytes srgbProfile()
{
    VipsBlob* blob = VImage::profile_load("srgb");
    std::size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    Bytes out(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

class ImageFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ensureVipsStarted();
        // Some inputs are made here through the modules' savers (BMP, PCX, AVIF).
        loadVipsModules();
        std::string templ = (fs::temp_directory_path() / "fx-io-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the local string that can be
        // changed. Each test gets a new folder, so what names() finds there was made by that test.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Lists the top level only, folders included, as a set because directory order is not fixed.
    // Comparing it with the expected names shows a temporary file left beside an output as well as
    // a missing one.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().string());
        return out;
    }

    fs::path dir_;
};

// ---- round trips through PNG in the three formats ----

TEST_F(ImageFileTest, RgbRoundTripsExactly)
{
    // A row is 13 x 3 = 39 bytes, which is no multiple of 4, so padding at the end of rows would
    // show up in the comparison of the whole buffer below.
    const Bytes rgb = pattern(13, 7, 3);
    imageOf(rgb, 13, 7, 3).pngsave(path("in.png").c_str());

    LoadedImage in = readImage(path("in.png"));
    ASSERT_EQ(in.image.format(), PixelFormat::Rgb);
    EXPECT_EQ(in.image.width(), 13);
    EXPECT_EQ(in.image.height(), 7);
    EXPECT_EQ(in.sourceBands, 3);
    EXPECT_FALSE(in.depthReduced);
    EXPECT_FALSE(in.hasAlpha());
    EXPECT_EQ(in.format, "PNG");
    EXPECT_EQ(Bytes(in.image.bytes().begin(), in.image.bytes().end()), rgb);

    writeImage(path("out.png"), in.image, in, false);
    int bands = 0;
    EXPECT_EQ(pixelsOf(path("out.png"), &bands), rgb);
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(names(), (std::set<std::string>{"in.png", "out.png"}));
}

TEST_F(ImageFileTest, GreyStaysOneChannel)
{
    const Bytes grey = pattern(9, 5, 1);
    imageOf(grey, 9, 5, 1).pngsave(path("in.png").c_str());

    // With no format asked for, the picture takes its format from the file: one band stays grey
    // instead of being spread over three equal ones.
    LoadedImage in = readImage(path("in.png"));
    ASSERT_EQ(in.image.format(), PixelFormat::Grey);
    EXPECT_EQ(in.sourceBands, 1);
    EXPECT_EQ(Bytes(in.image.bytes().begin(), in.image.bytes().end()), grey);

    writeImage(path("out.png"), in.image, in, false);
    int bands = 0;
    EXPECT_EQ(pixelsOf(path("out.png"), &bands), grey);
    EXPECT_EQ(bands, 1);
}

TEST_F(ImageFileTest, Rgb555PacksOnReadAndExpandsOnWrite)
{
    const Bytes rgb = pattern(11, 6, 3);
    imageOf(rgb, 11, 6, 3).pngsave(path("in.png").c_str());

    LoadedImage in = readImage(path("in.png"), RequestedFormat::Rgb555);
    ASSERT_EQ(in.image.format(), PixelFormat::Rgb555);
    Bytes words;
    Bytes expanded;
    // Five bits go back to eight by a factor of 8, except that 31 becomes 255 so that white stays
    // white. Shifting right by 3 undoes both, as 248 is never produced and 255 >> 3 is 31, so
    // packing a second time gives the same words.
    auto expand = [](int v) { return static_cast<std::uint8_t>(v == 31 ? 255 : v * 8); };
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const int r = rgb[i] >> 3, g = rgb[i + 1] >> 3, b = rgb[i + 2] >> 3;
        // Red takes the low five bits, then green, then blue, and the low byte is stored first.
        // For (200, 100, 50) the parts are 25, 12 and 6, the word is 25 + 384 + 6144 = 6553 or
        // 0x1999, stored as 0x99, 0x19, and it expands to (200, 96, 48).
        const int w = r | (g << 5) | (b << 10);
        words.push_back(static_cast<std::uint8_t>(w & 0xFF));
        words.push_back(static_cast<std::uint8_t>(w >> 8));
        expanded.insert(expanded.end(), {expand(r), expand(g), expand(b)});
    }
    EXPECT_EQ(Bytes(in.image.bytes().begin(), in.image.bytes().end()), words);

    writeImage(path("out.png"), in.image, in, false);
    int bands = 0;
    EXPECT_EQ(pixelsOf(path("out.png"), &bands), expanded);
    EXPECT_EQ(bands, 3);
    // Read back as 555, the words are the same.
    EXPECT_EQ(readImage(path("out.png"), RequestedFormat::Rgb555).image, in.image);
}

TEST_F(ImageFileTest, RequestedFormatsConvertByTheHostRules)
{
    imageOf(Bytes{200, 100, 50, 7, 8, 255}, 2, 1, 3).pngsave(path("rgb.png").c_str());
    imageOf(Bytes{77, 250}, 2, 1, 1).pngsave(path("grey.png").c_str());

    // Grey is the middle between the largest and smallest channel, not a weighted sum: (200 + 50)
    // / 2 = 125 and (7 + 255) / 2 = 131. In the other direction the grey value is repeated in each
    // channel.
    const Image grey = readImage(path("rgb.png"), RequestedFormat::Grey).image;
    EXPECT_EQ(Bytes(grey.bytes().begin(), grey.bytes().end()), (Bytes{125, 131}));
    const Image rgb = readImage(path("grey.png"), RequestedFormat::Rgb).image;
    EXPECT_EQ(Bytes(rgb.bytes().begin(), rgb.bytes().end()), (Bytes{77, 77, 77, 250, 250, 250}));
}

TEST_F(ImageFileTest, JpegReadsInColourAndGrey)
{
    const Bytes flat(16 * 16 * 3, 0);
    Bytes colour;
    // One flat colour at quality 100 leaves JPEG little to lose besides rounding, so a small
    // tolerance is enough. The sample pattern used elsewhere changes sharply from pixel to pixel
    // and would drift much further.
    for (int i = 0; i < 16 * 16; ++i) colour.insert(colour.end(), {200, 100, 50});
    imageOf(colour, 16, 16, 3).jpegsave(path("c.jpg").c_str(), VImage::option()->set("Q", 100));
    imageOf(Bytes(16 * 16, 90), 16, 16, 1).jpegsave(path("g.jpeg").c_str(), VImage::option()->set("Q", 100));

    LoadedImage c = readImage(path("c.jpg"));
    EXPECT_EQ(c.format, "JPEG");
    ASSERT_EQ(c.image.format(), PixelFormat::Rgb);
    for (std::size_t i = 0; i < colour.size(); ++i) ASSERT_NEAR(c.image.bytes()[i], colour[i], 3) << "sample " << i;

    LoadedImage g = readImage(path("g.jpeg"));
    ASSERT_EQ(g.image.format(), PixelFormat::Grey);
    for (std::uint8_t v : g.image.bytes()) ASSERT_NEAR(v, 90, 2);
}

TEST_F(ImageFileTest, CmykIsConvertedToRgb)
{
    Bytes colour;
    for (int i = 0; i < 8 * 8; ++i) colour.insert(colour.end(), {40, 120, 200});
    imageOf(colour, 8, 8, 3)
        .icc_export(VImage::option()->set("output_profile", "cmyk"))
        .jpegsave(path("cmyk.jpg").c_str(), VImage::option()->set("Q", 100));
    // Makes sure the input really is CMYK. If the saver had turned it back into RGB, the checks
    // below would pass without testing the conversion.
    ASSERT_EQ(VImage::new_from_file(path("cmyk.jpg").c_str()).interpretation(), VIPS_INTERPRETATION_CMYK);

    LoadedImage in = readImage(path("cmyk.jpg"));
    // The file has four bands and none of them is alpha, so the count of bands alone must not
    // decide hasAlpha: here the fourth is black ink.
    EXPECT_EQ(in.sourceBands, 4);
    EXPECT_FALSE(in.hasAlpha());
    ASSERT_EQ(in.image.format(), PixelFormat::Rgb);
    // Through a CMYK profile and back: near, not equal.
    for (std::size_t i = 0; i < colour.size(); ++i) ASSERT_NEAR(in.image.bytes()[i], colour[i], 24) << i;
    // The CMYK profile does not describe the RGB result, so it is not carried.
    writeImage(path("out.png"), in.image, in, false);
    EXPECT_TRUE(blobOf(VImage::new_from_file(path("out.png").c_str()), VIPS_META_ICC_NAME).empty());
}

// ---- alpha ----

TEST_F(ImageFileTest, AlphaIsKeptAsideAndPutBackUnchanged)
{
    const Bytes rgba = pattern(10, 4, 4);
    imageOf(rgba, 10, 4, 4).pngsave(path("in.png").c_str());

    // Alpha is taken out before the colour is converted, so the same alpha bytes are expected
    // whichever format the colour ends up in.
    for (RequestedFormat format : {RequestedFormat::Rgb, RequestedFormat::Rgb555, RequestedFormat::Grey}) {
        LoadedImage in = readImage(path("in.png"), format);
        EXPECT_EQ(in.sourceBands, 4);
        ASSERT_TRUE(in.hasAlpha());
        Bytes alpha;
        for (std::size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
        EXPECT_EQ(Bytes(in.alpha.begin(), in.alpha.end()), alpha);

        writeImage(path("out.png"), in.image, in, false);
        int bands = 0;
        const Bytes out = pixelsOf(path("out.png"), &bands);
        // Grey with alpha is written as two bands, and both colour formats as four, because Rgb555
        // is expanded to three channels on the way out.
        ASSERT_EQ(bands, format == RequestedFormat::Grey ? 2 : 4);
        Bytes outAlpha;
        // Alpha is the last band: with two bands the indexes are 1, 3, 5 and so on, with four they
        // are 3, 7, 11.
        for (std::size_t i = static_cast<std::size_t>(bands - 1); i < out.size(); i += static_cast<std::size_t>(bands))
            outAlpha.push_back(out[i]);
        EXPECT_EQ(outAlpha, alpha);
        // Only Rgb can return the colour unchanged. Rgb555 drops the low three bits of each
        // channel, and grey merges the three into one.
        if (format == RequestedFormat::Rgb) {
            EXPECT_EQ(out, rgba);
        }
    }
}

TEST_F(ImageFileTest, GreyWithAlphaIsGreyWithAlpha)
{
    const Bytes ga = pattern(6, 3, 2);
    imageOf(ga, 6, 3, 2).pngsave(path("in.png").c_str());
    LoadedImage in = readImage(path("in.png"));
    ASSERT_EQ(in.image.format(), PixelFormat::Grey);
    // The count includes alpha, so this is 2 although the picture itself is one grey channel.
    EXPECT_EQ(in.sourceBands, 2);
    writeImage(path("out.png"), in.image, in, false);
    int bands = 0;
    EXPECT_EQ(pixelsOf(path("out.png"), &bands), ga);
    EXPECT_EQ(bands, 2);
}

TEST_F(ImageFileTest, FormatsWithoutAlphaGetTheColourAsItIs)
{
    const Bytes rgba = pattern(5, 5, 4);
    imageOf(rgba, 5, 5, 4).pngsave(path("in.png").c_str());
    LoadedImage in = readImage(path("in.png"));
    writeImage(path("out.ppm"), in.image, in, false);
    int bands = 0;
    // The colour must come out as stored, neither blended with a background nor scaled by alpha.
    // The alpha of the first pixel is 159, so either step would change the samples.
    EXPECT_EQ(pixelsOf(path("out.ppm"), &bands), pattern(5, 5, 3));
    EXPECT_EQ(bands, 3);
}

// ---- metadata ----

TEST_F(ImageFileTest, IccAndExifAreCarriedUnlessStripped)
{
    const Bytes profile = srgbProfile();
    // An ICC profile starts with a header of 128 bytes, so anything longer has more than that
    // header. An empty profile here would let the comparisons below pass without proving anything.
    ASSERT_GT(profile.size(), 128u);
    VImage source = imageOf(pattern(8, 8, 3), 8, 8, 3);
    vips_image_set_blob_copy(source.get_image(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    // libvips builds the EXIF block from fields named like this when it saves the JPEG, so the
    // file carries real EXIF data without the test having to encode it.
    source.set("exif-ifd0-ImageDescription", "fx test image");
    source.jpegsave(path("in.jpg").c_str());

    LoadedImage in = readImage(path("in.jpg"));
    EXPECT_EQ(in.metadata.icc, profile);
    ASSERT_FALSE(in.metadata.exif.empty());

    // Both containers are tried because each stores the profile and the EXIF data in its own way,
    // and the source is a JPEG in either case.
    for (const char* name : {"kept.jpg", "kept.png"}) {
        writeImage(path(name), in.image, in, false);
        VImage out = VImage::new_from_file(path(name).c_str());
        EXPECT_EQ(blobOf(out, VIPS_META_ICC_NAME), profile) << name;
        ASSERT_NE(out.get_typeof("exif-ifd0-ImageDescription"), 0u) << name;
        // Searched for rather than compared, since libvips adds the type and the length of the
        // field after the text when it reads EXIF.
        EXPECT_NE(std::string(out.get_string("exif-ifd0-ImageDescription")).find("fx test image"), std::string::npos);
    }
    for (const char* name : {"stripped.jpg", "stripped.png"}) {
        writeImage(path(name), in.image, in, true);
        VImage out = VImage::new_from_file(path(name).c_str());
        EXPECT_TRUE(blobOf(out, VIPS_META_ICC_NAME).empty()) << name;
        EXPECT_TRUE(blobOf(out, VIPS_META_EXIF_NAME).empty()) << name;
    }
    // An RGB profile is not put on a grey result.
    LoadedImage grey = readImage(path("in.jpg"), RequestedFormat::Grey);
    writeImage(path("grey.png"), grey.image, grey, false);
    EXPECT_TRUE(blobOf(VImage::new_from_file(path("grey.png").c_str()), VIPS_META_ICC_NAME).empty());
}

// ---- depth ----

TEST_F(ImageFileTest, SixteenBitIsReducedByRoundingAndSaysSo)
{
    // Several values tell rounding from keeping the high byte: 0x12FF has the high byte 18 but
    // rounds to 19, and 0x00FF would become 0 instead of 1.
    const std::vector<std::uint16_t> wide{0x0000, 0x00FF, 0x0100, 0x12FF, 0x8000, 0xFFFF,
                                          0x7F80, 0xFEFF, 0x0101, 0x4000, 0xC0DE, 0x00FE};
    imageOf(wide.data(), wide.size() * 2, 4, 1, 3, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16)
        .pngsave(path("wide.png").c_str(), VImage::option()->set("bitdepth", 16));
    // Checks that the file is really 16-bit. An 8-bit input would leave nothing to reduce.
    ASSERT_EQ(VImage::new_from_file(path("wide.png").c_str()).format(), VIPS_FORMAT_USHORT);

    LoadedImage in = readImage(path("wide.png"));
    EXPECT_TRUE(in.depthReduced);
    // (v * 255 + 32767) / 65535, worked out by hand: 0x00FF is 0.99 of a level, 0x12FF 18.99.
    EXPECT_EQ(Bytes(in.image.bytes().begin(), in.image.bytes().end()),
              (Bytes{0, 1, 1, 19, 128, 255, 127, 254, 1, 64, 192, 1}));
}

// What the samples were, for the warning that they were reduced.
TEST_F(ImageFileTest, ADeeperSampleFormatIsNamed)
{
    const struct {
        VipsBandFormat format;
        std::string named;
    } cases[] = {
        {VIPS_FORMAT_UCHAR, ""},      {VIPS_FORMAT_USHORT, "16-bit"}, {VIPS_FORMAT_SHORT, "16-bit"},
        {VIPS_FORMAT_UINT, "32-bit"}, {VIPS_FORMAT_INT, "32-bit"},    {VIPS_FORMAT_FLOAT, "floating-point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vips_enum_nick(VIPS_TYPE_BAND_FORMAT, c.format));
        // Only the sample type matters, so the samples are all zero. The buffer is 4 x 3 pixels of
        // one band times the sample size, 48 bytes for float.
        const std::vector<std::uint8_t> zeros(4 * 3 * vips_format_sizeof(c.format));
        imageOf(zeros.data(), zeros.size(), 4, 3, 1, c.format, VIPS_INTERPRETATION_B_W)
            .tiffsave(path("in.tif").c_str());
        const LoadedImage in = readImage(path("in.tif"));
        // The flag and the name have to agree: 8-bit samples give false and an empty name, and the
        // deeper types give true and a name.
        EXPECT_EQ(in.depthReduced, !c.named.empty());
        EXPECT_EQ(in.reducedSamples, c.named);
    }
}

TEST_F(ImageFileTest, FloatIsScaledFromItsNominalRange)
{
    // The scale runs from 0 to 1, not from the smallest to the largest value present. Stretching
    // -0.25..1.5 over 0..255 would put 0.0 at 36, while here it must stay 0.
    const std::vector<float> values{0.0f, 0.5f, 1.0f, 0.2f, 1.5f, -0.25f};
    imageOf(values.data(), values.size() * sizeof(float), 6, 1, 1, VIPS_FORMAT_FLOAT, VIPS_INTERPRETATION_B_W)
        .write_to_file(path("in.pfm").c_str());
    LoadedImage in = readImage(path("in.pfm"));
    EXPECT_EQ(in.format, "PNM");
    EXPECT_TRUE(in.depthReduced);
    ASSERT_EQ(in.image.format(), PixelFormat::Grey);
    // 0.5 * 255 = 127.5 rounds to even; out-of-range values are clipped.
    EXPECT_EQ(Bytes(in.image.bytes().begin(), in.image.bytes().end()), (Bytes{0, 128, 255, 51, 255, 0}));
}

// ---- orientation ----

TEST_F(ImageFileTest, OrientationTurnsThePictureUnlessAskedNot)
{
    const Bytes rgb = pattern(6, 4, 3);
    // Three kinds of orientation: 1 is upright already, 6 is a quarter turn that swaps width and
    // height, and 2 is a mirror image that keeps the size.
    for (const int stored : {1, 6, 2}) {
        SCOPED_TRACE(stored);
        VImage source = imageOf(rgb, 6, 4, 3);
        source.set(VIPS_META_ORIENTATION, stored);
        source.tiffsave(path("in.tif").c_str());

        ReadOptions upright;
        const LoadedImage turned = readImage(path("in.tif"), upright);
        // The stored picture is 6 x 4, so only the quarter turn makes it 4 wide.
        EXPECT_EQ(turned.image.width(), stored == 6 ? 4 : 6);
        // The output is told the pixels are upright; a file that was upright gets nothing new.
        EXPECT_EQ(turned.metadata.orientation, stored == 1 ? 0 : 1);

        // Without turning, the pixels must be the stored ones and the orientation must travel with
        // them, or a viewer would show the copy differently from the original. For an upright file
        // the value is 0, which stands for nothing to record.
        ReadOptions asStored;
        asStored.autoOrient = false;
        const LoadedImage kept = readImage(path("in.tif"), asStored);
        EXPECT_EQ(Bytes(kept.image.bytes().begin(), kept.image.bytes().end()), rgb);
        EXPECT_EQ(kept.metadata.orientation, stored == 1 ? 0 : stored);
    }
    // Orientation 2 mirrors: the first row read right to left.
    VImage source = imageOf(rgb, 6, 4, 3);
    source.set(VIPS_META_ORIENTATION, 2);
    source.tiffsave(path("in.tif").c_str());
    const LoadedImage mirrored = readImage(path("in.tif"), ReadOptions{});
    // The mirror leaves the picture 6 wide, so the size cannot reveal it and the samples have to:
    // output pixel 0 is stored pixel 5, and output pixel 5 is stored pixel 0.
    for (int x = 0; x < 6; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mirrored.image.row(0)[static_cast<std::size_t>(x * 3 + c)], sample(5 - x, 0, c));
}

// ---- other formats ----

TEST_F(ImageFileTest, EveryWritableFormatReadsBack)
{
    const Bytes rgb = pattern(16, 8, 3);
    Bytes grey;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        // The host's rule for grey, worked out separately for the .pgm check at the end. The first
        // pixel is (0, 53, 106), which gives 53. The sum is made as an int, so two large samples
        // do not wrap.
        const auto [lo, hi] = std::minmax({rgb[i], rgb[i + 1], rgb[i + 2]});
        grey.push_back(static_cast<std::uint8_t>((lo + hi) / 2));
    }
    imageOf(rgb, 16, 8, 3).pngsave(path("in.png").c_str());
    const LoadedImage in = readImage(path("in.png"));
    // The extension alone picks the saver, and "o.JPG" shows that its case does not matter. The
    // format expected on reading is the name of a family, so .ppm and .pnm both read as PNM, and
    // .avif as HEIF.
    const struct {
        const char* name;
        const char* format;
        bool lossless;
        bool alphaOnRead;  // the GIF loader always adds one
    } cases[] = {
        {"o.png", "PNG", true, false},
        {"o.JPG", "JPEG", false, false},
        {"o.tif", "TIFF", true, false},
        {"o.tiff", "TIFF", true, false},
        {"o.webp", "WebP", false, false},
        {"o.gif", "GIF", false, true},
        {"o.ppm", "PNM", true, false},
        {"o.pnm", "PNM", true, false},
        {"o.bmp", "BMP", true, false},
        // .heic is left out: its encoder (x265) leaks a block per process,
        // which the leak checker of the sanitizer build reports.
        {"o.avif", "HEIF", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeImage(path(c.name), in.image, in, false);
        const LoadedImage back = readImage(path(c.name));
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.image.width(), 16);
        EXPECT_EQ(back.image.height(), 8);
        EXPECT_EQ(back.image.format(), PixelFormat::Rgb);
        EXPECT_EQ(back.hasAlpha(), c.alphaOnRead);
        // The other formats may change samples, through lossy coding or a palette, so for them
        // only the size, format and alpha are checked.
        if (c.lossless) {
            EXPECT_EQ(back.image, in.image);
        }
    }
    // A .pgm holds grey, made by the host's rule.
    writeImage(path("o.pgm"), in.image, in, false);
    const LoadedImage pgm = readImage(path("o.pgm"));
    ASSERT_EQ(pgm.image.format(), PixelFormat::Grey);
    EXPECT_EQ(Bytes(pgm.image.bytes().begin(), pgm.image.bytes().end()), grey);
}

// The refusal's list of readable formats names each format read here, and
// no other.
TEST_F(ImageFileTest, TheReadableFormatsListedAreTheOnesRead)
{
    const VImage rgb = imageOf(pattern(8, 4, 3), 8, 4, 3);
    const VImage grey = imageOf(pattern(8, 4, 1), 8, 4, 1);
    // Each entry saves a small picture and returns its path through the comma operator. The word
    // in the list and the format reported on reading are separate columns, because several listed
    // kinds share one: PBM, PGM, PPM and PFM all read as PNM.
    const struct {
        std::string_view listed;
        std::function<fs::path(const fs::path&)> make;
        std::string_view format;  // as LoadedImage says
    } cases[] = {
        {"PNG", [&](const fs::path& d) { return rgb.pngsave((d / "a.png").c_str()), d / "a.png"; }, "PNG"},
        {"JPEG", [&](const fs::path& d) { return rgb.jpegsave((d / "a.jpg").c_str()), d / "a.jpg"; }, "JPEG"},
        {"TIFF", [&](const fs::path& d) { return rgb.tiffsave((d / "a.tif").c_str()), d / "a.tif"; }, "TIFF"},
        {"WebP", [&](const fs::path& d) { return rgb.webpsave((d / "a.webp").c_str()), d / "a.webp"; }, "WebP"},
        {"GIF", [&](const fs::path& d) { return rgb.gifsave((d / "a.gif").c_str()), d / "a.gif"; }, "GIF"},
        {"BMP",
         [&](const fs::path& d) {
             return rgb.magicksave((d / "a.bmp").c_str(), VImage::option()->set("format", "bmp")), d / "a.bmp";
         },
         "BMP"},
        {"PBM", [&](const fs::path& d) { return grey.ppmsave((d / "a.pbm").c_str()), d / "a.pbm"; }, "PNM"},
        {"PGM", [&](const fs::path& d) { return grey.ppmsave((d / "a.pgm").c_str()), d / "a.pgm"; }, "PNM"},
        {"PPM", [&](const fs::path& d) { return rgb.ppmsave((d / "a.ppm").c_str()), d / "a.ppm"; }, "PNM"},
        {"PFM",
         [&](const fs::path& d) { return rgb.cast(VIPS_FORMAT_FLOAT).ppmsave((d / "a.pfm").c_str()), d / "a.pfm"; },
         "PNM"},
        // HEIC itself is not encoded here: its encoder (x265) leaks a block
        // per process, which the sanitizer build reports.
        {"AVIF",
         [&](const fs::path& d) {
             return rgb.heifsave((d / "a.avif").c_str(),
                                 VImage::option()->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)),
                    d / "a.avif";
         },
         "HEIF"},
    };
    // These words stand in the list without a row of their own in the table: two are family names
    // that only appear there as the format, and HEIC is not encoded here. Each of the others is
    // added only after a file of that kind has been read.
    std::set<std::string> read{"PNM", "HEIF", "HEIC"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listed));
        const LoadedImage in = readImage(c.make(dir_));
        EXPECT_EQ(in.format, c.format);
        EXPECT_EQ(in.image.width(), 8);
        read.insert(std::string(c.listed));
    }
    std::set<std::string> listed;
    std::string word;
    // Splits the text into runs of letters and digits: "GIF, BMP and PNM" would give GIF, BMP and
    // PNM, with "and" dropped. The added space ends the last word, which would otherwise never be
    // stored.
    for (const char ch : std::string(readableFormatsText()) + " ") {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
            word += ch;
        } else if (!word.empty()) {
            if (word != "and") listed.insert(word);
            word.clear();
        }
    }
    // Comparing the sets works in both directions: a format that is read but not listed fails, and
    // so does one that is listed but has no row above.
    EXPECT_EQ(listed, read);
}

// A large binary PNM is read in strips rather than through a mapping:
// the same picture either way, in every binary kind.
TEST_F(ImageFileTest, ABinaryPnmReadsTheSameInStripsAsMapped)
{
    // The width of 37 is no multiple of 8, so each row of the .pbm ends in a partly used byte: 37
    // bits take 5 bytes and leave 3 bits over. A strip reader that ran rows together would shift
    // the picture.
    const VImage rgb = imageOf(pattern(37, 23, 3), 37, 23, 3);
    const VImage grey = imageOf(pattern(37, 23, 1), 37, 23, 1);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> save;
    } cases[] = {
        {"a.ppm", [&](const fs::path& f) { rgb.ppmsave(f.c_str()); }},
        {"a.pgm", [&](const fs::path& f) { grey.ppmsave(f.c_str()); }},
        {"a.pbm", [&](const fs::path& f) { grey.ppmsave(f.c_str()); }},
        {"b.ppm", [&](const fs::path& f) { rgb.cast(VIPS_FORMAT_USHORT).ppmsave(f.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.save(path(c.name));
        ReadOptions inStrips;
        // With the limit at 0 even this small file counts as too large to map, so the strip path
        // is tested without a huge input.
        inStrips.largestMappedPnm = 0;
        const LoadedImage mapped = readImage(path(c.name), ReadOptions{});
        const LoadedImage read = readImage(path(c.name), inStrips);
        EXPECT_EQ(read.image, mapped.image);
        EXPECT_EQ(read.format, "PNM");
    }
}

// Comments stand wherever white space may in a PNM header, two in a row
// too (which libvips alone reads as a width of 1): each file reads as the
// same pixels under a header without comments, mapped and in strips.
TEST_F(ImageFileTest, APnmHeaderWithCommentsReadsAsWithout)
{
    // The length is passed because the samples include zero bytes, and the very first one is 0,
    // which would end the string at once. The string copies the bytes before the temporary vector
    // is gone.
    const std::string rgb(reinterpret_cast<const char*>(pattern(5, 3, 3).data()), 5 * 3 * 3);
    const std::string grey = rgb.substr(0, 5 * 3);
    std::string wide;  // 16-bit grey, big-endian
    // The two bytes of each sample differ, so a wrong byte order shows up: a grey of 0 becomes
    // 0x00FF, and read the other way round it would be 0xFF00.
    for (char c : grey) wide += std::string{c, static_cast<char>(~c)};
    // Each pair differs only in its header, apart from the plain-text kind, where a comment also
    // stands between the samples. In the .pbm a row of 5 bits fills one byte: 0x10 is 00010
    // followed by three unused bits.
    const struct {
        const char* name;
        std::string plain;
        std::string commented;
    } cases[] = {
        {"TwoInARow.ppm", "P6\n5 3\n255\n" + rgb, "P6\n#a\n#b\n5 3\n255\n" + rgb},
        {"Everywhere.ppm", "P6\n5 3\n255\n" + rgb, "P6#a\n#b\n 5#c\n#d\n3 #e\n#f\n255#g\n" + rgb},
        {"Grey.pgm", "P5\n5 3\n255\n" + grey, "P5\n# one\n# two\n# three\n5 3\n255\n" + grey},
        {"Wide.pgm", "P5\n5 3\n65535\n" + wide, "P5 5 #w\n#h\n 3 #m\n#m\n 65535\n" + wide},
        {"Bits.pbm", "P4\n5 3\n\x10\xa8\xf8", "P4\n#a\n#b\n5 3\n\x10\xa8\xf8"},
        {"Plain.pgm", "P2\n2 1\n255\n7 200\n", "P2\n#a\n#b\n2 #c\n#d\n1\n255\n7 #e\n#f\n200\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putFile(path(std::string("plain-") + c.name), c.plain);
        putFile(path(c.name), c.commented);
        const LoadedImage expected = readImage(path(std::string("plain-") + c.name), ReadOptions{});
        ReadOptions inStrips;
        inStrips.largestMappedPnm = 0;
        // Both ways of reading are held against the same expected picture, which comes from the
        // header without comments.
        for (const ReadOptions& options : {ReadOptions{}, inStrips}) {
            const LoadedImage read = readImage(path(c.name), options);
            EXPECT_EQ(read.image.width(), expected.image.width());
            EXPECT_EQ(read.image.height(), expected.image.height());
            EXPECT_EQ(read.image, expected.image);
        }
    }
}

// The memory a read needs: fx's buffers (3 bytes a pixel of RGB, 1 of
// alpha), the decoded source in case its loader holds it whole (its bands), and what
// the format's decoder holds for the whole picture. A read is refused a
// byte below that and taken at it.
TEST_F(ImageFileTest, TheMemoryEstimateCountsTheDecodersWholePictureBuffers)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    constexpr std::uint64_t kPixels = kWidth * kHeight;
    const VImage rgb = imageOf(pattern(kWidth, kHeight, 3), kWidth, kHeight, 3);
    auto jpeg = [&](bool progressive, VipsForeignSubsample subsample) {
        // The returned function holds copies, because the two parameters of jpeg are gone by the
        // time the table runs it.
        return [=](const fs::path& f) {
            rgb.jpegsave(f.c_str(), VImage::option()->set("interlace", progressive)->set("subsample_mode", subsample));
        };
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> save;
        std::uint64_t held;
    } cases[] = {
        {"a.png", [&](const fs::path& f) { rgb.pngsave(f.c_str()); }, 0},
        {"sequential.jpg", jpeg(false, VIPS_FOREIGN_SUBSAMPLE_OFF), 0},
        // Coefficients, 128 bytes a block: 8 x 6 blocks in each of three
        // components, or in the luma and 4 x 3 in each chroma.
        {"progressive444.jpg", jpeg(true, VIPS_FOREIGN_SUBSAMPLE_OFF), 3 * 48 * 128},
        {"progressive420.jpg", jpeg(true, VIPS_FOREIGN_SUBSAMPLE_ON), (48 + 2 * 12) * 128},
        {"a.gif", [&](const fs::path& f) { rgb.gifsave(f.c_str()); }, kPixels * 4},
        {"a.webp", [&](const fs::path& f) { rgb.webpsave(f.c_str(), VImage::option()->set("lossless", true)); },
         kPixels * 4},
        // The loader's cache of four 16-bit samples, and the rows as stored.
        {"a.bmp", [&](const fs::path& f) { rgb.magicksave(f.c_str(), VImage::option()->set("format", "bmp3")); },
         kPixels * 8 + kWidth * 3 * kHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.save(path(c.name));
        ReadOptions options;
        // Read once with the default limits, to learn how many bands the file gives and whether it
        // has alpha. The GIF loader adds an alpha band, so this cannot be assumed from the saved
        // picture.
        const LoadedImage read = readImage(path(c.name), options);
        ASSERT_EQ(read.image.format(), PixelFormat::Rgb);
        const std::uint64_t ours = 3 + (read.hasAlpha() ? 1 : 0);
        // For the PNG this is 3072 x (3 + 3) = 18432 bytes. The progressive 4:4:4 JPEG holds
        // another 3 x 48 x 128 = 18432 for its coefficients, 36864 in all.
        const std::uint64_t needed = kPixels * (ours + static_cast<std::uint64_t>(read.sourceBands)) + c.held;
        // The limit is inclusive: a read that needs exactly this much passes, and with one byte
        // less it must fail. Trying both sides catches an estimate that is too high as well as one
        // that is too low.
        options.limits.maxBytes = needed;
        EXPECT_NO_THROW(readImage(path(c.name), options));
        options.limits.maxBytes = needed - 1;
        try {
            readImage(path(c.name), options);
            ADD_FAILURE() << "read within " << needed - 1 << " bytes";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("MiB of memory, more than the limit"), std::string::npos) << e.what();
        }
    }
}

TEST_F(ImageFileTest, AnOutputOfManyWriteBackStepsIsWrittenWhole)
{
    // 12 MiB of pixels: write-back starts on its own thread more than once
    // while the file is written.
    const Bytes rgb = pattern(2048, 2048, 3);
    imageOf(rgb, 2048, 2048, 3).ppmsave(path("in.ppm").c_str());
    const LoadedImage in = readImage(path("in.ppm"));
    writeImage(path("out.ppm"), in.image, in, false);
    EXPECT_EQ(pixelsOf(path("out.ppm")), rgb);
}

TEST_F(ImageFileTest, OutputMayBeTheInput)
{
    imageOf(pattern(6, 6, 3), 6, 6, 3).pngsave(path("same.png").c_str());
    LoadedImage in = readImage(path("same.png"));
    // The picture is inverted before it is written back. Had the write been lost, the file would
    // still hold the old pixels and the comparison would fail, whereas writing the same pixels
    // would prove nothing.
    for (std::uint8_t& b : in.image.bytes()) b = static_cast<std::uint8_t>(255 - b);
    writeImage(path("same.png"), in.image, in, false);
    EXPECT_EQ(readImage(path("same.png")).image, in.image);
    EXPECT_EQ(names(), std::set<std::string>{"same.png"});
}

TEST_F(ImageFileTest, ReadsTheBundledSample)
{
    const LoadedImage sample = readImage(fs::path(FX_SAMPLES_DIR) / "chelsea.png");
    EXPECT_EQ(sample.image.width(), 451);
    EXPECT_EQ(sample.image.height(), 300);
    EXPECT_EQ(sample.image.format(), PixelFormat::Rgb);
}

// ---- errors: a clear message, no output left, the input unchanged ----

struct ErrorCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Puts the input in place before the folder's state is recorded, so the files it makes count
    // as there from the start.
    std::function<void(const fs::path& dir)> setUp;
    // Makes the one call that must throw an Error. It gets the folder as a parameter because the
    // folder does not exist yet when the table is built.
    std::function<void(const fs::path& dir)> run;
    // A part of the expected message, not all of it: the full text may hold the path of the
    // temporary folder, which differs from run to run.
    const char* message;
};

// GoogleTest finds this function by its name and argument type and uses it to print the parameter.
// Without it a case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

void makePng(const fs::path& p, int w, int h)
{
    imageOf(pattern(w, h, 3), w, h, 3).pngsave(p.c_str());
}

// For cases about the output path. The picture is small and valid, so a failure comes from the
// path and not from the pixels.
void writeSmall(const fs::path& p)
{
    writeImage(p, Image(4, 4, PixelFormat::Rgb), {}, {}, false);
}

// For cases that need no input: either the file is meant to be missing, or only the output path is
// under test.
void nothing(const fs::path&) {}

// The table is built before main runs, when libvips has not been started, so its entries hold
// functions and no images. They are called only from the test body, after SetUp.
const ErrorCase kErrorCases[] = {
    {"MissingFile", nothing, [](const fs::path& d) { readImage(d / "absent.png"); }, "no such file"},
    {"Folder", [](const fs::path& d) { fs::create_directory(d / "in.png"); },
     [](const fs::path& d) { readImage(d / "in.png"); }, "it is a folder"},
    {"TextFile", [](const fs::path& d) { putFile(d / "in.png", "just text\n"); },
     [](const fs::path& d) { readImage(d / "in.png"); }, "not an image file"},
    {"TruncatedPng",
     [](const fs::path& d) {
         makePng(d / "in.png", 64, 64);
         // Half the file keeps the PNG header whole, so the size is known and the damage appears
         // only while pixels are decoded. The next case cuts much earlier.
         fs::resize_file(d / "in.png", fs::file_size(d / "in.png") / 2);
     },
     [](const fs::path& d) { readImage(d / "in.png"); }, "damaged or truncated"},
    {"TruncatedPngHeader",
     [](const fs::path& d) {
         makePng(d / "in.png", 64, 64);
         // The signature and the header chunk of a PNG take 33 bytes, so 40 bytes end inside the
         // 8-byte start of the next chunk, before any pixel data.
         fs::resize_file(d / "in.png", 40);
     },
     [](const fs::path& d) { readImage(d / "in.png"); }, "damaged or truncated"},
    {"TruncatedJpeg",
     [](const fs::path& d) {
         imageOf(pattern(64, 64, 3), 64, 64, 3).jpegsave((d / "in.jpg").c_str());
         fs::resize_file(d / "in.jpg", fs::file_size(d / "in.jpg") * 2 / 3);
     },
     [](const fs::path& d) { readImage(d / "in.jpg"); }, "damaged or truncated"},
    // Opening a FIFO would wait for a writer that never comes.
    {"Fifo", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "in.ppm").c_str(), 0600), 0); },
     [](const fs::path& d) { readImage(d / "in.ppm"); }, "not a regular file"},
    // Its header is whole but its first directory lies past the cut.
    {"TruncatedTiffHeader",
     [](const fs::path& d) {
         imageOf(pattern(200, 200, 3), 200, 200, 3).tiffsave((d / "in.tif").c_str());
         fs::resize_file(d / "in.tif", 1000);
     },
     [](const fs::path& d) { readImage(d / "in.tif"); }, "damaged or truncated image"},
    // Reads as text, though its size reads as 0.
    {"ProcFile", nothing, [](const fs::path&) { readImage("/proc/self/maps"); }, "not an image file"},
    {"PnmWithoutSize", [](const fs::path& d) { putFile(d / "in.pbm", "P1\n"); },
     [](const fs::path& d) { readImage(d / "in.pbm"); }, "its header gives no size"},
    // A kilobyte claiming 16000 x 16000: refused before 768 MB are reserved for it.
    {"PnmPixelsMissing",
     [](const fs::path& d) { putFile(d / "in.ppm", "P6\n16000 16000\n255\n" + std::string(1000, 'x')); },
     [](const fs::path& d) { readImage(d / "in.ppm"); }, "its pixels are missing"},
    // One rule for every PNM kind: a maximum value of 1..65535.
    {"PnmMaximumZero", [](const fs::path& d) { putFile(d / "in.pgm", "P5\n4 4\n0\n" + std::string(16, 'x')); },
     [](const fs::path& d) { readImage(d / "in.pgm"); }, "its maximum value 0 is outside 1..65535"},
    {"PnmMaximumTooLarge", [](const fs::path& d) { putFile(d / "in.ppm", "P6\n2 2\n65536\n" + std::string(48, 'x')); },
     [](const fs::path& d) { readImage(d / "in.ppm"); }, "its maximum value 65536 is outside 1..65535"},
    // The pixels are counted from where the header ends, comments and all.
    {"PnmPixelsMissingAfterLongComment",
     [](const fs::path& d) {
         // One byte is missing: 10 x 10 samples need 100 and only 99 follow. The file is still
         // longer than 100 bytes because of the comment, so comparing the file's size with the
         // pixel count would not notice.
         putFile(d / "in.pgm", "P5\n#" + std::string(100, 'c') + "\n10 10\n255\n" + std::string(99, 'x'));
     },
     [](const fs::path& d) { readImage(d / "in.pgm"); }, "its pixels are missing"},
    {"TooWide",
     [](const fs::path& d) {
         // One bit per pixel keeps the file tiny although the picture is very wide. The refusal is
         // about the side length, as 40000 pixels in all are few.
         VImage::black(40000, 1).pngsave((d / "in.png").c_str(), VImage::option()->set("bitdepth", 1));
     },
     [](const fs::path& d) { readImage(d / "in.png"); }, "40000 x 1 pixels is too large"},
    {"TooTall",
     [](const fs::path& d) {
         VImage::black(1, 32768).pngsave((d / "in.png").c_str(), VImage::option()->set("bitdepth", 1));
     },
     [](const fs::path& d) { readImage(d / "in.png"); }, "1 x 32768 pixels is too large"},
    {"PixelLimit", [](const fs::path& d) { makePng(d / "in.png", 20, 20); },
     [](const fs::path& d) {
         // One pixel too many: 20 x 20 is 400 against a limit of 399. The memory limit is 1 GiB
         // here, so it cannot be the one that refuses.
         readImage(d / "in.png", RequestedFormat::Auto, ReadLimits{399, 1u << 30});
     },
     "400 pixels, more than the limit of 399"},
    {"MemoryLimit", [](const fs::path& d) { makePng(d / "in.png", 20, 20); },
     [](const fs::path& d) {
         // Now the 400 pixels fit within the limit of 1000, but the RGB buffer alone takes 1200
         // bytes against the 1000 allowed, so memory is what refuses.
         readImage(d / "in.png", RequestedFormat::Auto, ReadLimits{1000, 1000});
     },
     "MiB of memory, more than the limit"},
    {"Svg",
     [](const fs::path& d) {
         putFile(d / "in.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
                               "height=\"8\"/></svg>\n");
     },
     [](const fs::path& d) { readImage(d / "in.svg"); }, "SVG files are not supported"},
    {"VipsFormat", [](const fs::path& d) { VImage::black(4, 4).vipssave((d / "in.v").c_str()); },
     [](const fs::path& d) { readImage(d / "in.v"); }, "vips files are not supported"},
    {"Matrix", [](const fs::path& d) { putFile(d / "in.mat", "2 2\n1 2\n3 4\n"); },
     [](const fs::path& d) { readImage(d / "in.mat"); }, "matrix files are not supported"},
    // The ImageMagick loader takes these too; fx reads only BMP through it.
    {"Pcx",
     [](const fs::path& d) {
         imageOf(pattern(8, 4, 3), 8, 4, 3).magicksave((d / "in.pcx").c_str(), VImage::option()->set("format", "pcx"));
     },
     [](const fs::path& d) { readImage(d / "in.pcx"); }, "its format is not supported"},
    {"Tga",
     [](const fs::path& d) {
         imageOf(pattern(8, 4, 3), 8, 4, 3).magicksave((d / "in.tga").c_str(), VImage::option()->set("format", "tga"));
     },
     [](const fs::path& d) { readImage(d / "in.tga"); }, "its format is not supported"},
    {"OutputFolderMissing", nothing, [](const fs::path& d) { writeSmall(d / "nowhere" / "out.png"); },
     "/nowhere' does not exist"},
    {"OutputExtensionUnknown", nothing, [](const fs::path& d) { writeSmall(d / "out.xyz"); },
     "no image format has the extension '.xyz'"},
    {"OutputWithoutExtension", nothing, [](const fs::path& d) { writeSmall(d / "out"); }, "no extension"},
    {"OutputIsAFolder", [](const fs::path& d) { fs::create_directory(d / "out.png"); },
     [](const fs::path& d) { writeSmall(d / "out.png"); }, "it is a folder"},
    // WebP holds at most 16383 pixels on a side, so the saver itself fails.
    {"SaverFails", [](const fs::path& d) { putFile(d / "out.webp", "previous"); },
     [](const fs::path& d) { writeImage(d / "out.webp", Image(16384, 1, PixelFormat::Rgb), {}, {}, false); },
     "cannot write"},
};

// Takes its folder and the start of libvips from ImageFileTest. Each case runs as a test of its
// own, with its own folder, so one failure does not disturb the next.
class ImageFileErrorTest : public ImageFileTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ImageFileErrorTest, FailsCleanly)
{
    const ErrorCase& c = GetParam();
    c.setUp(dir_);
    std::map<std::string, Bytes> before;
    // Only regular files are opened. The FIFO case would block here waiting for a writer, and
    // folders have no bytes to compare; names() still covers both at the top level.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        if (entry.is_regular_file()) before[entry.path().string()] = fileBytes(entry.path());
    const std::set<std::string> namesBefore = names();

    try {
        c.run(dir_);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The message must be one line, though the error text of an image library can run over
        // several.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_TRUE(message.starts_with("cannot ")) << message;
    }
    // The same names as before means that nothing was left behind and nothing was removed. The
    // loop after it adds that the files which were there still hold the same bytes.
    EXPECT_EQ(names(), namesBefore);
    for (const auto& [file, bytes] : before) EXPECT_EQ(fileBytes(file), bytes) << file;
}

// Names each test after its case, such as FailsCleanly/TruncatedPng, instead of after its position
// in the table. A single case can then be run by a filter that survives reordering.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFileErrorTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A loader's failure on one of libvips's worker threads did not always
// fail the read: about one read in ten of a cut JPEG went through. Many
// reads at several cuts make a pass by chance unlikely.
TEST_F(ImageFileTest, CutJpegIsRefusedOnEveryRead)
{
    imageOf(pattern(64, 64, 3), 64, 64, 3).jpegsave(path("full.jpg").c_str());
    const Bytes full = fileBytes(path("full.jpg"));
    int read = 0;
    // Four cuts with 25 reads each make 100 reads, and one that succeeds is enough to fail the
    // test. The first fraction still leaves well over a third of the file, so the cuts fall at
    // different depths of the data.
    for (const double kept : {0.4, 0.55, 0.67, 0.8}) {
        const auto cut = static_cast<std::size_t>(static_cast<double>(full.size()) * kept);
        // Opening the stream empties the file, so nothing of the longer or shorter cut before it
        // remains. It closes at the end of the statement, before the reads begin.
        std::ofstream(path("cut.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(full.data()), cut);
        for (int i = 0; i < 25; ++i) {
            try {
                readImage(path("cut.jpg"));
                ++read;
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("damaged or truncated"), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_EQ(read, 0);
}

// ---- writing: cancelling, a full disk, long names, read-only targets ----

TEST_F(ImageFileTest, CancelledWriteLeavesTheTargetAsItWas)
{
    const Image image(1500, 400, PixelFormat::Rgb);
    // How often a write that goes through asks, so the last time (just
    // before the rename) can be picked.
    int total = 0;
    // The comma expression counts the question and then answers false, so this write runs to its
    // end.
    writeImage(path("count.png"), image, {}, {}, false, [&] { return ++total, false; });
    // With at least three questions, the stops at 1, 2 and total are three different moments. The
    // PNG's count also serves for the .ppm and .tif, so those must ask at least that often or the
    // cancel would never come.
    ASSERT_GE(total, 3);
    fs::remove(path("count.png"));

    for (const char* name : {"out.png", "out.ppm", "out.tif"}) {
        for (int stopAt : {1, 2, total}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(stopAt));
            putFile(path(name), "previous");
            int asked = 0;
            try {
                writeImage(path(name), image, {}, {}, false, [&] { return ++asked >= stopAt; });
                ADD_FAILURE() << "not cancelled";
            } catch (const Cancelled&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not a cancel: " << e.what();
            }
            // More than stopAt would mean that the write went on asking after it had been told to
            // stop; fewer would mean that it ended for another reason.
            EXPECT_EQ(asked, stopAt);
            // The old content must survive even a cancel at the last question, when the new
            // picture has been produced but has not yet taken the target's place.
            EXPECT_EQ(fileBytes(path(name)), Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
            EXPECT_EQ(names(), std::set<std::string>{name});
            fs::remove(path(name));
        }
    }
}

// A real full file system needs root to mount; the writing layer's own test
// covers every format without it.
TEST_F(ImageFileTest, FullDiskIsAnErrorAndLeavesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = path("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=200k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts when the test is left, on whichever path, and so before TearDown deletes the folder
    // that holds the mount point. It is declared after the mount has succeeded, so a skipped test
    // unmounts nothing. The path it refers to is declared earlier and outlives it.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{small};
    // More than 200 KB in every format, also as grey: noise does not compress.
    Image wide(32767, 8, PixelFormat::Rgb);
    // 32767 x 8 pixels make 262136 bytes even at one byte each, more than the 204800 that the file
    // system offers. The top byte of the state is used because the low bits of such a generator
    // repeat after a few steps.
    std::uint32_t state = 1;
    for (std::uint8_t& b : wide.bytes()) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    // A new output leaves nothing; an existing one keeps its bytes.
    for (const bool existing : {false, true})
        for (const char* name : {"o.ppm", "o.pgm", "o.png", "o.bmp", "o.tif"}) {
            SCOPED_TRACE(std::string(name) + (existing ? " over an existing file" : ""));
            if (existing) putFile(small / name, "previous");
            try {
                writeImage(small / name, wide, {}, {}, false);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
            }
            if (existing) {
                EXPECT_EQ(fileBytes(small / name), Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
                // Removed so that the check for an empty folder below serves both rounds: anything
                // still there was left by the failed write. It also gives the next format the full
                // space again.
                fs::remove(small / name);
            }
            EXPECT_TRUE(fs::is_empty(small));
        }
}

TEST_F(ImageFileTest, LongOutputNamesAreWritten)
{
    const Image image(3, 2, PixelFormat::Rgb);
    // The length includes the four bytes of ".ppm", so the longest name is 251 letters plus the
    // extension, 255 in all. Near that end a temporary name made by adding to the target's own
    // name would no longer fit, which is why each length is tried.
    for (std::size_t length = 240; length <= 255; ++length) {
        const std::string name = std::string(length - 4, 'n') + ".ppm";
        SCOPED_TRACE(length);
        writeImage(path(name), image, {}, {}, false);
        EXPECT_EQ(names(), std::set<std::string>{name});
        EXPECT_EQ(readImage(path(name)).image, image);
        fs::remove(path(name));
    }
    try {
        // 256 letters and the extension make 260 bytes, past the limit, and the message must say
        // so.
        writeImage(path(std::string(256, 'n') + ".ppm"), image, {}, {}, false);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("longer than 255 bytes"), std::string::npos) << e.what();
    }
}

TEST_F(ImageFileTest, ReadOnlyTargetIsRefusedBeforeAnyWork)
{
    // mkdtemp makes a folder that only its owner can use. Opening it to others leaves the file's
    // own mode as the only reason to refuse, since in a folder that can be written a rename could
    // replace even a read-only file.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    putFile(path("locked.png"), "previous");
    ASSERT_EQ(::chmod(path("locked.png").c_str(), 0444), 0);
    const fs::path target = path("locked.png");
    // True only for this exact message. A call that goes through gives false, and so does an Error
    // with another reason, such as a folder that cannot be written.
    auto refused = [&](const std::function<void()>& run) {
        try {
            run();
        } catch (const Error& e) {
            return std::string(e.what()) == "cannot write '" + target.string() + "': the file is read-only";
        }
        return false;
    };
    // Run without privileges because root is not held back by a file's mode, so as root the
    // refusal could not be seen. The path check alone and the full write must both refuse with the
    // same words.
    EXPECT_TRUE(passesUnprivileged([&] {
        return refused([&] { checkOutputPath(target); }) &&
               refused([&] { writeImage(target, Image(2, 2, PixelFormat::Rgb), {}, {}, false); });
    }));
    EXPECT_EQ(fileBytes(target), Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(names(), std::set<std::string>{"locked.png"});
}

TEST_F(ImageFileTest, FormatNamesParse)
{
    EXPECT_EQ(parseRequestedFormat("auto"), RequestedFormat::Auto);
    EXPECT_EQ(parseRequestedFormat("rgb"), RequestedFormat::Rgb);
    EXPECT_EQ(parseRequestedFormat("rgb555"), RequestedFormat::Rgb555);
    EXPECT_EQ(parseRequestedFormat("grey"), RequestedFormat::Grey);
    EXPECT_EQ(parseRequestedFormat("gray"), RequestedFormat::Grey);
    // Words are matched exactly, lower case included. "gray" is the one other spelling accepted in
    // this list, and longer forms are not.
    EXPECT_EQ(parseRequestedFormat("GREY"), std::nullopt);
    EXPECT_EQ(parseRequestedFormat("grayscale"), std::nullopt);
}

// Each word names its format both ways; the format an image gets and the
// words messages use for it.
TEST_F(ImageFileTest, FormatWordsFormatsAndKinds)
{
    EXPECT_EQ(formatWords(), (std::vector<std::string>{"auto", "rgb", "rgb555", "grey"}));
    // Each listed word must parse, as the result is used without a check, and must lead back to
    // itself. "gray" is not listed, because its format is written as "grey".
    for (const auto& word : formatWords()) EXPECT_EQ(formatWord(*parseRequestedFormat(word)), word);
    // Only Auto looks at the number of colour bands, one giving grey and three giving RGB. A
    // format that was asked for wins over the source, so a grey file read as Rgb555 counts as
    // 15-bit colour.
    const struct {
        RequestedFormat requested;
        int colourBands;
        PixelFormat format;
        std::string_view kind;
    } cases[] = {
        {RequestedFormat::Auto, 1, PixelFormat::Grey, "grey"},
        {RequestedFormat::Auto, 3, PixelFormat::Rgb, "24-bit colour"},
        {RequestedFormat::Rgb, 1, PixelFormat::Rgb, "24-bit colour"},
        {RequestedFormat::Rgb555, 1, PixelFormat::Rgb555, "15-bit colour"},
        {RequestedFormat::Rgb555, 3, PixelFormat::Rgb555, "15-bit colour"},
        {RequestedFormat::Grey, 3, PixelFormat::Grey, "grey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formatWord(c.requested));
        EXPECT_EQ(formatFor(c.requested, c.colourBands), c.format) << c.colourBands;
        EXPECT_EQ(kindOf(c.format), c.kind);
    }
}

}  // namespace
}  // namespace fx::io
