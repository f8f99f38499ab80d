/*
 * Checks which save settings fit which output format, how a WebP's lossless setting follows its
 * source, and whether a stored file counts as lossy. The first two run through tables of settings
 * without touching a file. The last writes real WebP files with libvips into a folder of the
 * test's own and has storedLossily look at them.
 */
#include "host/io/save_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips8>

#include <fstream>
#include <string>
#include <vector>

#include "host/io/stored_lossily.h"
#include "host/io/vips_init.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;

TEST(SaveSettingsMismatch, EachSettingFitsItsFormatsOnly)
{
    // An empty compression means not given, so JPEG, which takes none, accepts these settings.
    auto quality = [](int q) { return SaveSettings{q, false, {}}; };
    auto compression = [](std::string c) { return SaveSettings{std::nullopt, false, std::move(c)}; };
    const SaveSettings lossless{std::nullopt, true, {}};
    const struct {
        Saver saver;
        SaveSettings settings;
        // A part of the message, found anywhere in it. TIFF names match by case, so LZW is refused
        // where lzw fits, and PNG levels end at 9.
        std::string said;  // empty: fits
    } cases[] = {
        {Saver::Png, SaveSettings{}, ""},
        {Saver::Jpeg, quality(1), ""},
        {Saver::Webp, quality(100), ""},
        {Saver::Heif, quality(40), ""},
        {Saver::Avif, quality(40), ""},
        {Saver::Png, quality(50), "--quality applies to JPEG, WebP, HEIF and AVIF outputs, not to 'out'"},
        {Saver::Tiff, quality(50), "--quality applies to"},
        {Saver::Jpeg, quality(0), "--quality 0 is outside 1..100"},
        {Saver::Jpeg, quality(101), "--quality 101 is outside 1..100"},
        {Saver::Webp, lossless, ""},
        {Saver::Webp, SaveSettings{80, true, {}}, ""},
        {Saver::Png, lossless, "--lossless applies to WebP outputs, not to 'out'"},
        {Saver::Jpeg, lossless, "--lossless applies to WebP outputs"},
        {Saver::Tiff, compression("none"), ""},
        {Saver::Tiff, compression("deflate"), ""},
        {Saver::Tiff, compression("lzw"), ""},
        {Saver::Tiff, compression("packbits"), ""},
        {Saver::Tiff, compression("zstd"), ""},
        {Saver::Tiff, compression("jpeg"),
         "--compression 'jpeg' does not fit the TIFF output 'out' (it takes none, "
         "deflate, lzw, packbits or zstd)"},
        {Saver::Tiff, compression("6"), "does not fit the TIFF output"},
        {Saver::Tiff, compression("LZW"), "does not fit the TIFF output"},
        {Saver::Png, compression("0"), ""},
        {Saver::Png, compression("9"), ""},
        {Saver::Png, compression("10"), "--compression '10' does not fit the PNG output 'out' (it takes a level 0..9)"},
        {Saver::Png, compression("deflate"), "does not fit the PNG output"},
        {Saver::Png, compression("-1"), "does not fit the PNG output"},
        {Saver::Jpeg, compression("9"), "--compression applies to TIFF and PNG outputs, not to 'out'"},
        {Saver::Webp, compression("none"), "--compression applies to TIFF and PNG outputs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string said = saveSettingsMismatch(c.saver, c.settings, "out");
        // An empty text is found in every string, so a row that fits needs the exact comparison or
        // a complaint would pass.
        if (c.said.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
}

// Only WebP takes its lossless setting from the source. A quality of 75 keeps it lossy even then,
// while an explicit lossless wins over both. JPEG and PNG have to stay without it, as
// saveSettingsMismatch refuses lossless for them.
TEST(EffectiveSettings, WebpOfALosslessSourceIsLosslessUnlessAQualityIsGiven)
{
    const struct {
        Saver saver;
        SaveSettings given;
        bool losslessSource;
        bool lossless;
    } cases[] = {
        {Saver::Webp, {}, true, true},
        {Saver::Webp, {}, false, false},
        {Saver::Webp, {75, false, {}}, true, false},
        {Saver::Webp, {std::nullopt, true, {}}, false, true},
        {Saver::Webp, {75, true, {}}, true, true},
        {Saver::Jpeg, {}, true, false},
        {Saver::Png, {}, true, false},
    };
    for (const auto& c : cases) {
        const SaveSettings effective = effectiveSettings(c.saver, c.given, c.losslessSource);
        EXPECT_EQ(effective.lossless, c.lossless) << static_cast<int>(c.saver) << " " << c.losslessSource;
        // The given quality passes through unchanged, also beside lossless, and an absent one
        // stays absent.
        EXPECT_EQ(effective.quality, c.given.quality);
    }
}

class StoredLossilyTest : public testing::Test {
protected:
    void SetUp() override
    {
        ensureVipsStarted();
        std::string templ = (fs::temp_directory_path() / "fx-lossy-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so templ is the folder's real path
        // only after the call.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StoredLossilyTest, WebpIsLossyUnlessItsImageIsStoredLossless)
{
    std::vector<unsigned char> bytes(16 * 8 * 4);
    // The values wrap at 256 and give an alpha that varies from pixel to pixel, so the alpha files
    // have a real alpha plane to store.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    vips::VImage rgba(vips_image_new_from_memory_copy(bytes.data(), bytes.size(), 16, 8, 4, VIPS_FORMAT_UCHAR));
    // Raw memory carries no colour meaning, so the copy marks the bands as sRGB.
    rgba = rgba.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const vips::VImage rgb = rgba.extract_band(0, vips::VImage::option()->set("n", 3));
    // A profile puts a chunk before the image's.
    vips::VImage profiled = rgb.copy();
    // The blob is this test's to release. Its bytes are copied into the image first, because data
    // points into the blob and dies with it.
    VipsBlob* profile = vips::VImage::profile_load("srgb");
    std::size_t length = 0;
    const void* data = vips_blob_get(profile, &length);
    vips_image_set_blob_copy(profiled.get_image(), VIPS_META_ICC_NAME, data, length);
    vips_area_unref(VIPS_AREA(profile));
    // Two frames of 4 rows: each frame's image sits inside its ANMF chunk.
    vips::VImage animated = rgb.copy();
    // Set on a copy, as rgb itself serves the still cases. 8 rows at 4 a page make two frames.
    animated.set("page-height", 4);
    const struct {
        const char* name;
        vips::VImage image;
        bool lossless;
    } cases[] = {
        {"lossless.webp", rgb, true},           {"lossy.webp", rgb, false},
        {"lossless-alpha.webp", rgba, true},    {"lossy-alpha.webp", rgba, false},
        {"lossless-icc.webp", profiled, true},  {"lossy-icc.webp", profiled, false},
        {"lossless-anim.webp", animated, true}, {"lossy-anim.webp", animated, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.image.webpsave((dir_ / c.name).c_str(), vips::VImage::option()->set("lossless", c.lossless));
        // The answer must come from the image's own chunk, wherever it sits: after a profile,
        // beside an alpha or inside a frame.
        EXPECT_EQ(storedLossily("WebP", dir_ / c.name), !c.lossless);
    }
    // Not a WebP after all: lossy, as nothing says otherwise.
    std::ofstream(dir_ / "short.webp") << "RIFF";
    EXPECT_TRUE(storedLossily("WebP", dir_ / "short.webp"));
}

TEST_F(StoredLossilyTest, JpegAndHeifAreLossyTheOthersNot)
{
    // No file of this name exists, so for these formats the name alone has to decide.
    for (const char* format : {"JPEG", "HEIF"}) EXPECT_TRUE(storedLossily(format, dir_ / "any")) << format;
    for (const char* format : {"PNG", "TIFF", "GIF", "BMP", "PNM"})
        EXPECT_FALSE(storedLossily(format, dir_ / "any")) << format;
}

}  // namespace
}  // namespace fx::io
