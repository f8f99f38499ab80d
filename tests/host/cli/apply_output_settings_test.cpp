// fx apply's output settings end to end: --quality, --lossless and
// --compression reach the saver, each checked by another tool's reading of
// the file written; what the format does not take is a usage error, found
// before anything is read; the defaults are the savers' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/other_tools.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

// Runs fx apply on small generated pictures and judges the files it writes by reading them back
// with other tools. Each row of the case table pairs an input and options with either a check of
// the output or the text of the refusal. The fixture first makes the inputs and a PNG of the
// pixels fx decoded from each, because the checks compare outputs with that decoded picture. Two
// separate tests follow: one measures PNG sizes at two levels, the other runs batches to see that
// settings are checked for the outputs together and then reach the files written.
struct OutputCase {
    const char* name;
    std::string input;  // made by the test: in.png (lossless) or in.jpg (lossy)
    std::string output;
    std::vector<std::string> options;
    int exitCode;
    std::string said;  // in stderr, for a failure
    // What the output holds, checked by other tools.
    std::function<void(const TempFolder&, const fs::path&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its name instead of
// a dump of the struct's bytes.
void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

// ImageMagick's name of a TIFF's compression, its estimate of a JPEG's
// quality.
std::string magickSays(const std::string& format, const fs::path& file)
{
    return toolOutput({"identify", "-format", format, file});
}

// A WebP holds its image losslessly in a VP8L chunk, lossily in a VP8 one.
bool webpLossless(const fs::path& file)
{
    const std::string bytes = fileBytes(file);
    // The blank in "VP8 " belongs to the four-character chunk tag and keeps it from matching VP8L
    // or the VP8X header of an extended file. The whole file is searched because other chunks may
    // come before the image data. A file with neither tag also gives false, so webp() compares the
    // pixels as well.
    return bytes.find("VP8L") != std::string::npos && bytes.find("VP8 ") == std::string::npos;
}

// The picture fx read from the input: threshold at its defaults leaves it.
Pixels inputPicture(const TempFolder& dir, const std::string& input)
{
    // SetUp must have run first: for "in.jpg" it leaves "read-in.jpg.png". As PNG is lossless,
    // that file holds the JPEG's pixels as fx decoded them.
    return readImage(dir / ("read-" + input + ".png"));
}

std::function<void(const TempFolder&, const fs::path&)> tiffCompression(std::string magickName)
{
    // Captured by value: the check runs long after this function has returned and its parameter is
    // gone.
    return [magickName](const TempFolder& d, const fs::path& out) {
        EXPECT_EQ(magickSays("%C", out), magickName);
        // Every compression in the table is lossless, so the samples must match exactly, not just
        // nearly.
        EXPECT_EQ(readImage(out).data, inputPicture(d, "in.png").data);
    };
}

std::function<void(const TempFolder&, const fs::path&)> jpegQuality(std::string quality)
{
    // The quality is compared as text, "35" against what identify prints. The pixels are not
    // compared, since a JPEG changes them at any quality.
    return [quality](const TempFolder&, const fs::path& out) { EXPECT_EQ(magickSays("%Q", out), quality); };
}

std::function<void(const TempFolder&, const fs::path&)> webp(bool lossless, std::string input)
{
    return [lossless, input](const TempFolder& d, const fs::path& out) {
        EXPECT_EQ(webpLossless(out), lossless);
        const bool same = readImage(out).data == inputPicture(d, input).data;
        // Checked in both directions: a lossless file must match the decoded input exactly and a
        // lossy one must differ somewhere. The second half holds only for a picture that lossy
        // coding visibly changes, so a flat test picture would break it.
        EXPECT_EQ(same, lossless);
    };
}

std::function<void(const TempFolder&, const fs::path&)> samePicture()
{
    return [](const TempFolder& d, const fs::path& out) {
        // Looks at the picture alone and would pass at any level; that the level takes effect is
        // shown by the sizes in ApplyPngLevelTest.
        EXPECT_EQ(asRgb(readImage(out)).data, asRgb(inputPicture(d, "in.png")).data);
    };
}

class ApplyOutputSettingsTest : public testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override
    {
        // Noise-like, so lossy encodings show, and large enough to compress.
        writeImage(dir / "in.png", pattern(64, 48, 3));
        writeImage(dir / "in.jpg", pattern(64, 48, 3));
        for (const char* input : {"in.png", "in.jpg"}) {
            // No level is given, so threshold changes nothing and the PNG is simply fx's reading
            // of the input.
            const auto r = runFx({"apply", "threshold", dir / input, "-o",
                                  dir / ("read-" + std::string(input) + ".png"), "--seed", "1"});
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no case is compared
            // with a missing reference.
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }
    TempFolder dir;
};

TEST_P(ApplyOutputSettingsTest, TheSaverGetsTheSettingsOrTheRunIsRefused)
{
    const OutputCase& c = GetParam();
    // Taken after SetUp, so the inputs and the reference PNGs are already listed and any extra
    // name later comes from the run under test.
    const auto before = dir.names();
    std::vector<std::string> args{"apply", "threshold", dir / c.input, "-o", dir / c.output, "--seed", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runFx(args);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode != 0) {
        EXPECT_TRUE(r.err.starts_with("fx: usage: ")) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
        EXPECT_EQ(dir.names(), before);
        // Refused cases carry an empty check, and calling an empty std::function would throw
        // std::bad_function_call.
        return;
    }
    c.check(dir, dir / c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyOutputSettingsTest,
    testing::Values(
        // libvips's TIFF saver compresses nothing unless asked.
        OutputCase{"TiffByDefaultUncompressed", "in.png", "out.tif", {}, 0, {}, tiffCompression("None")},
        OutputCase{"TiffDeflate", "in.png", "out.tif", {"--compression", "deflate"}, 0, {}, tiffCompression("Zip")},
        OutputCase{"TiffLzw", "in.png", "out.tiff", {"--compression", "lzw"}, 0, {}, tiffCompression("LZW")},
        OutputCase{"TiffPackbits", "in.png", "out.tif", {"--compression", "packbits"}, 0, {}, tiffCompression("RLE")},
        OutputCase{"TiffZstd", "in.png", "out.tif", {"--compression", "zstd"}, 0, {}, tiffCompression("Zstd")},
        OutputCase{"TiffNone", "in.png", "out.tif", {"--compression", "none"}, 0, {}, tiffCompression("None")},
        OutputCase{"PngLevel0", "in.png", "out.png", {"--compression", "0"}, 0, {}, samePicture()},
        OutputCase{"PngLevel9", "in.png", "out.png", {"--compression", "9"}, 0, {}, samePicture()},
        OutputCase{"JpegByDefault90", "in.png", "out.jpg", {}, 0, {}, jpegQuality("90")},
        OutputCase{"JpegQuality", "in.png", "out.jpeg", {"--quality", "35"}, 0, {}, jpegQuality("35")},
        OutputCase{"JpegQualityOne", "in.png", "out.jpg", {"--quality", "1"}, 0, {}, jpegQuality("1")},
        // A lossy WebP of a lossless input would change most pixels.
        OutputCase{"WebpOfLosslessInputIsLossless", "in.png", "out.webp", {}, 0, {}, webp(true, "in.png")},
        OutputCase{"WebpWithQualityIsLossy", "in.png", "out.webp", {"--quality", "80"}, 0, {}, webp(false, "in.png")},
        OutputCase{"WebpOfLossyInputIsLossy", "in.jpg", "out.webp", {}, 0, {}, webp(false, "in.jpg")},
        OutputCase{"WebpLosslessAsked", "in.jpg", "out.webp", {"--lossless"}, 0, {}, webp(true, "in.jpg")},
        // One asks for no loss, the other for how much: never both.
        OutputCase{"WebpLosslessAndQuality",
                   "in.png",
                   "out.webp",
                   {"--lossless", "--quality", "50"},
                   2,
                   "--lossless and --quality cannot be used together",
                   {}},
        OutputCase{
            "TiffCompressionInCapitals", "in.png", "out.tif", {"--compression", "LZW"}, 0, {}, tiffCompression("LZW")},
        // --output-format names the format whatever the output's name says.
        OutputCase{"FormatOverTheName",
                   "in.png",
                   "out.png",
                   {"--output-format", "jpg"},
                   0,
                   {},
                   [](const TempFolder& d, const fs::path& out) {
                       // The output is named out.png, so its first bytes are what prove that
                       // --output-format won over the extension.
                       EXPECT_TRUE(fileBytes(out).starts_with("\xFF\xD8\xFF")) << "not a JPEG";
                       jpegQuality("90")(d, out);
                   }},
        OutputCase{"FormatOverNoExtension",
                   "in.png",
                   "out",
                   {"--output-format", "TIF", "--compression", "deflate"},
                   0,
                   {},
                   tiffCompression("Zip")},
        OutputCase{"SettingsOfTheFormatNamed",
                   "in.png",
                   "out.jpg",
                   {"--output-format", "png", "--quality", "80"},
                   2,
                   "--quality applies to JPEG, WebP, HEIF and AVIF outputs",
                   {}},

        OutputCase{"QualityOnPng",
                   "in.png",
                   "out.png",
                   {"--quality", "80"},
                   2,
                   "--quality applies to JPEG, WebP, HEIF and AVIF outputs, not to '",
                   {}},
        OutputCase{"QualityOnTiff", "in.png", "out.tif", {"--quality", "80"}, 2, "--quality applies to", {}},
        OutputCase{"QualityZero", "in.png", "out.jpg", {"--quality", "0"}, 2, "--quality: '0' is outside 1..100", {}},
        OutputCase{
            "QualityAbove", "in.png", "out.jpg", {"--quality", "101"}, 2, "--quality: '101' is outside 1..100", {}},
        OutputCase{"QualityNotANumber",
                   "in.png",
                   "out.jpg",
                   {"--quality", "high"},
                   2,
                   "--quality: 'high' is not a whole number",
                   {}},
        OutputCase{"LosslessOnJpeg", "in.png", "out.jpg", {"--lossless"}, 2, "--lossless applies to WebP outputs", {}},
        OutputCase{"CompressionOnJpeg",
                   "in.png",
                   "out.jpg",
                   {"--compression", "9"},
                   2,
                   "--compression applies to TIFF and PNG outputs",
                   {}},
        OutputCase{"TiffCompressionUnknown",
                   "in.png",
                   "out.tif",
                   {"--compression", "jpeg"},
                   2,
                   "it takes none, deflate, lzw, packbits or zstd",
                   {}},
        OutputCase{"PngLevelAbove", "in.png", "out.png", {"--compression", "10"}, 2, "it takes a level 0..9", {}},
        OutputCase{"PngLevelAWord", "in.png", "out.png", {"--compression", "best"}, 2, "it takes a level 0..9", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The level changes the size, never the picture.
TEST(ApplyPngLevelTest, HigherLevelsWriteSmallerFiles)
{
    const TempFolder dir;
    writeImage(dir / "in.png", pattern(200, 120, 3));
    std::vector<std::uintmax_t> sizes;
    for (const char* level : {"0", "9"}) {
        const auto out = dir / (std::string("out") + level + ".png");
        const auto r = runFx({"apply", "threshold", dir / "in.png", "-o", out, "--seed", "1", "--compression", level});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The picture is generated a second time for comparison, which relies on pattern() giving
        // the same pixels for the same arguments.
        EXPECT_EQ(readImage(out).data, pattern(200, 120, 3).data);
        sizes.push_back(fs::file_size(out));
    }
    // sizes[0] is level 0 and sizes[1] level 9, in the loop's order. The picture has 200 x 120 x 3
    // = 72000 bytes of samples, which level 0 stores uncompressed, so level 9 has to get below
    // about half of that.
    EXPECT_GT(sizes[0], sizes[1] * 2);
}

// A batch refuses settings that one of its outputs does not take, before
// any worker starts; the settings reach every worker.
TEST(ApplyOutputSettingsBatchTest, SettingsAreCheckedForEveryOutputAndReachTheWorkers)
{
    const TempFolder dir;
    writeImage(dir / "a.jpg", pattern(16, 16, 3));
    writeImage(dir / "b.png", pattern(16, 16, 3));
    fs::create_directory(dir / "out");
    // Quality suits a.jpg but not b.png, and that one output is enough to refuse the whole batch.
    auto r = runFx({"apply", "threshold", dir / "a.jpg", dir / "b.png", "--out-dir", dir / "out", "--quality", "40"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("not to '" + (dir / "out" / "b.png").string() + "'"), std::string::npos) << r.err;
    // Empty means that not even a.jpg, whose settings were acceptable, was written.
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    writeImage(dir / "c.jpg", pattern(16, 16, 3));
    // Both outputs are JPEGs now, so the same option is accepted; the folder is still empty, so
    // the files checked below come from this run.
    r = runFx({"apply", "threshold", dir / "a.jpg", dir / "c.jpg", "--out-dir", dir / "out", "--quality", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"a.jpg", "c.jpg"}) EXPECT_EQ(magickSays("%Q", dir / "out" / name), "40") << name;
}

}  // namespace
}  // namespace fxtest
