// What fx apply says on stderr that the output leaves out of the input:
// samples deeper than 8 bits, and alpha in a format that holds none. One
// line each, once per image, in batches too, never with --quiet.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

// A binary PNM of `bands` channels of 16-bit samples, maximum 65535.
std::string sixteenBitPnm(int width, int height, int bands)
{
    // The second number in the magic decides the layout: P5 holds one channel and P6 three, so
    // bands has to be 1 or 3. A maximum above 255 makes every sample two bytes wide.
    std::string bytes =
        (bands == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
    for (int i = 0; i < width * height * bands; ++i) {
        // Steps of 4099 fill both bytes: sample 1 is 0x1003, and sample 16 wraps from 65584 to 48.
        const unsigned v = static_cast<unsigned>(i * 4099 % 65536);
        // PNM stores the high byte of a sample first, so 4099 goes out as 0x10, 0x03.
        bytes.push_back(static_cast<char>(v >> 8));
        bytes.push_back(static_cast<char>(v & 0xFF));
    }
    return bytes;
}

// A little-endian colour PFM, values across 0..1.
std::string floatPfm(int width, int height)
{
    // In a PFM header the sign of the scale gives the byte order: negative means little-endian.
    std::string bytes = "PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n";
    for (int i = 0; i < width * height * 3; ++i) {
        // The remainder runs from 0 to 16, so the values include both 0 and 1, and sixteenths are
        // exact in a float.
        const float v = static_cast<float>(i % 17) / 16.0F;
        char le[4];
        std::memcpy(le, &v, 4);
        bytes.append(le, 4);
    }
    return bytes;
}

// One row of the table below. An empty said asks for a run without any warning line.
struct WarningCase {
    const char* name;
    // A function, not the bytes on disk, because the table is built before the test's own folder
    // exists; the test body calls it.
    std::function<void(const TempFolder&)> makeInput;  // "in.*" in the folder
    std::string input;
    std::vector<std::string> output;  // -o and what follows it
    std::vector<std::string> said;    // each once, and no other warning
};

// GoogleTest finds this by the argument's type and uses it to show a failing parameter by name.
void PrintTo(const WarningCase& c, std::ostream* os)
{
    *os << c.name;
}

// The lambda copies name and content, since it runs long after this call has returned.
std::function<void(const TempFolder&)> bytes(const std::string& name, std::string content)
{
    return [=](const TempFolder& d) { writeBytes(d / name, content); };
}

// The name is fixed, so a case that uses this has to give "in.png" as its input.
std::function<void(const TempFolder&)> png(int bands)
{
    return [=](const TempFolder& d) { writeImage(d / "in.png", pattern(12, 9, bands)); };
}

// Counts matches that don't overlap: "aa" is found twice in "aaaa". The part must not be empty, or
// the search would stay at one place forever.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class ApplyWarningTest : public ::testing::TestWithParam<WarningCase> {
protected:
    RunResult apply(bool quiet)
    {
        const auto& c = GetParam();
        // The level is given because threshold at its defaults leaves an image unchanged and warns
        // of that, which would upset the count of warnings.
        std::vector<std::string> args{"apply", "threshold", dir / c.input, "--seed", "1", "--level", "50"};
        for (const auto& word : c.output) args.push_back(word == "OUT" ? (dir / "out").string() : word);
        if (quiet) args.emplace_back("--quiet");
        // -o - writes to a file, as a pipe would take it.
        return runFx(args, {.outPath = dir / "stdout", .errPath = {}, .inPath = {}});
    }

    TempFolder dir;
};

TEST_P(ApplyWarningTest, SaysWhatIsLostOnceAndNotWhenQuiet)
{
    const auto& c = GetParam();
    c.makeInput(dir);
    auto r = apply(false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& line : c.said) {
        // The line is matched from its prefix to its newline, so a message with words added at the
        // end does not count.
        const std::string whole = "fx: warning: '" + (dir / c.input).string() + "': " + line + "\n";
        EXPECT_EQ(occurrences(r.err, whole), 1U) << whole << " in:\n" << r.err;
    }
    // The total catches what the loop can't: a warning the case does not name. With an empty said
    // it must be 0.
    EXPECT_EQ(occurrences(r.err, "fx: warning: "), c.said.size()) << r.err;

    // The same case again with --quiet: stderr has to be wholly empty, not just free of warnings.
    r = apply(true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

const std::string kSixteen = "16-bit samples reduced to 8 bits";
const std::string kFloat = "floating-point samples reduced to 8 bits";
// The extension comes with its dot and as the user spelled it, so .jpg and .jpeg give different
// texts.
std::string dropped(const std::string& extension)
{
    return "its alpha is dropped (a " + extension + " file holds none)";
}

// The cases without a warning are the controls: PNG, TIFF and WebP keep alpha, and a JPEG made
// from three bands has none to lose. The names become parts of test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyWarningTest,
    ::testing::Values(
        WarningCase{"EightBitSaysNothing", png(3), "in.png", {"-o", "OUT.png"}, {}},
        WarningCase{
            "SixteenBitColour", bytes("in.ppm", sixteenBitPnm(7, 5, 3)), "in.ppm", {"-o", "OUT.png"}, {kSixteen}},
        WarningCase{"SixteenBitGrey", bytes("in.pgm", sixteenBitPnm(7, 5, 1)), "in.pgm", {"-o", "OUT.pgm"}, {kSixteen}},
        WarningCase{"Float", bytes("in.pfm", floatPfm(6, 4)), "in.pfm", {"-o", "OUT.png"}, {kFloat}},
        WarningCase{"AlphaToJpeg", png(4), "in.png", {"-o", "OUT.jpg"}, {dropped(".jpg")}},
        WarningCase{"GreyAlphaToJpeg", png(2), "in.png", {"-o", "OUT.jpeg"}, {dropped(".jpeg")}},
        WarningCase{"AlphaToPpm", png(4), "in.png", {"-o", "OUT.ppm"}, {dropped(".ppm")}},
        WarningCase{"AlphaToPnm", png(4), "in.png", {"-o", "OUT.pnm"}, {dropped(".pnm")}},
        WarningCase{"AlphaToPgm", png(2), "in.png", {"-o", "OUT.pgm"}, {dropped(".pgm")}},
        WarningCase{
            "AlphaToStandardOutput", png(4), "in.png", {"-o", "-", "--output-format", "jpg"}, {dropped(".jpg")}},
        WarningCase{"AlphaToPng", png(4), "in.png", {"-o", "OUT.png"}, {}},
        WarningCase{"AlphaToTiff", png(4), "in.png", {"-o", "OUT.tif"}, {}},
        WarningCase{"AlphaToWebp", png(2), "in.png", {"-o", "OUT.webp"}, {}},
        WarningCase{"NoAlphaToJpeg", png(3), "in.png", {"-o", "OUT.jpg"}, {}}),
    [](const auto& info) { return info.param.name; });

// A batch passes each worker's warning on, once for each image it concerns.
TEST(ApplyWarningBatchTest, EachImageSaysSoOnce)
{
    TempFolder dir;
    writeBytes(dir / "a.ppm", sixteenBitPnm(7, 5, 3));
    writeBytes(dir / "b.pfm", floatPfm(6, 4));
    writeImage(dir / "c.png", pattern(12, 9, 4));
    // Three bands of 8 bits lose nothing as a JPEG, so this image must add no warning.
    writeImage(dir / "d.png", pattern(12, 9, 3));
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args{"apply",           "threshold",   dir / "a.ppm", dir / "b.pfm",
                                  dir / "c.png",     dir / "d.png", "--out-dir",   dir / "out",
                                  "--output-format", "jpg",         "-j",          "2",
                                  "--seed",          "1",           "--level",     "50"};
    auto r = runFx(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Three images, three different losses; the total below then shows that d.png stayed silent
    // and no line came twice.
    for (const auto& line :
         {"'" + (dir / "a.ppm").string() + "': " + kSixteen, "'" + (dir / "b.pfm").string() + "': " + kFloat,
          "'" + (dir / "c.png").string() + "': " + dropped(".jpg")})
        EXPECT_EQ(occurrences(r.err, "fx: warning: " + line + "\n"), 1U) << line << " in:\n" << r.err;
    EXPECT_EQ(occurrences(r.err, "fx: warning: "), 3U) << r.err;

    // The folder is emptied so that the quiet run starts as the first one did and has the same
    // images to make.
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    args.emplace_back("--quiet");
    r = runFx(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace fxtest
