// fx apply end to end on image files that other tools read one way and a
// careless reader another: damaged text PNM, PFM, several frames, EXIF
// orientation, links. Each case names its exit code, its message and the
// picture written (as ImageMagick reads the input), or that nothing was
// written and the input is as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/other_tools.h"
#include "tests/host/cli/png_chunks.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

// One run of fx over one file, as a row of the tables below. The table only builds closures;
// `setUp` and `want.picture` run later, inside the test and with its own folder, so a row can name
// files that do not exist while the tables are built.
struct FileCase {
    const char* name;
    // Must leave at least `input` in the folder, except in a row that tests a missing file.
    // Whatever it leaves there counts as present before the run, so the test also checks that fx
    // does not touch it.
    std::function<void(const TempFolder&)> setUp;  // makes the input (and whatever else)
    // May carry a frame suffix such as "in.gif[1]", which goes to fx as it stands. It is then not
    // the name of a file in the folder, so don't look it up there.
    std::string input;                             // names in the folder
    std::string output;
    std::vector<std::string> options;
    // 0 needs `want.picture` set. 1 and 2 both mean that nothing may be written, and they differ
    // in how stderr must begin: "fx: error: " for 1, "fx: usage: " for 2.
    int exitCode;
    std::string said;  // in stderr; for exit 0 only checked when given
    // What the output holds (exit 0).
    struct Want {
        // Called after fx has run, so in a row that writes over its own input it must not read
        // that input back. Such rows use a copy of the input or work the picture out in memory.
        std::function<Pixels(const TempFolder&)> picture;  // as RGB
        // 0 asks for equal bytes. Above 0, each sample may be off by up to and including this many
        // levels, as JPEG and lossy WebP outputs need.
        int tolerance;                                     // per sample, for a lossy output
        // Empty skips the check. It is the name `identify` prints, for example "TopLeft" for a
        // picture stored upright or "Undefined" for a file that has lost its orientation.
        std::string orientation;                           // as ImageMagick names it, when given
    } want;
};

// Lets a row state just the picture when the output is lossless and its orientation is not under
// test: the tolerance then is 0 and the orientation is not looked at. Rows that expect a failure
// pass {} instead, which leaves `picture` empty.
FileCase::Want picture(std::function<Pixels(const TempFolder&)> picture, int tolerance = 0,
                       std::string orientation = {})
{
    return {std::move(picture), tolerance, std::move(orientation)};
}

// Prints the row's name in test listings and failures; without it gtest would fall back to dumping
// the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

// A snapshot of the folder's top level, file name to full content, to compare before and after a
// run. Subfolders are not entered and links are left out, so a file that is reached through a link
// counts once, under its own name.
std::map<std::string, std::string> regularFiles(const TempFolder& dir)
{
    std::map<std::string, std::string> files;
    // is_regular_file() follows a link and is true for a link to a file, which is why the entry is
    // also asked whether it is a link itself.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().filename()] = fileBytes(entry.path());
        }
    return files;
}

class ApplyFileTest : public testing::TestWithParam<FileCase> {
protected:
    // gtest makes a new fixture for each row, so rows share no files and can all call their input
    // "in.png" or "in.pgm".
    TempFolder dir;
};

// Threshold at its panel's defaults changes no pixel, so the output is the
// picture as fx read it.
TEST_P(ApplyFileTest, GivesThePictureOtherToolsSeeOrNothing)
{
    const FileCase& c = GetParam();
    // The listing and the snapshot come after the set-up and before the run. Taken any earlier,
    // they would blame fx for the files the set-up makes.
    c.setUp(dir);
    const auto namesBefore = dir.names();
    // Not const: for a row that succeeds, the output's entry is taken out further down before the
    // comparison.
    auto before = regularFiles(dir);

    std::vector<std::string> args{"apply", "threshold", dir / c.input, "-o", dir / c.output, "--seed", "1"};
    // The row's own options go last, behind the fixed ones, so each row lists just what it is
    // about, such as {"--page", "1"}.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runFx(args);
    // Stops the test here on a wrong exit code, because the checks below choose their branch by
    // the expected code and would otherwise report misleading follow-on failures.
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (!c.said.empty()) {
        EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    }

    if (c.exitCode != 0) {
        // A command line that makes no sense, such as "--page one", exits with 2 and is reported
        // as usage; a file that can't be processed exits with 1 and is reported as an error.
        EXPECT_TRUE(r.err.starts_with(c.exitCode == 2 ? "fx: usage: " : "fx: error: ")) << r.err;
        // Exactly one line: a second message, for instance a library's own warning let through to
        // stderr, fails the row.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.names(), namesBefore);
        // Compares contents and not just names. This is what catches an input that was emptied or
        // half written in the rows where the output is the input.
        EXPECT_EQ(regularFiles(dir), before);
        return;
    }
    // Calling an empty std::function would throw, so a row that expects success but names no
    // picture is reported here in plain words.
    ASSERT_TRUE(c.want.picture) << "a case that writes names its picture";
    // Both sides are brought to RGB first, so a grey output can be compared with a reference that
    // was read as RGB.
    const Pixels out = asRgb(readImage(dir / c.output));
    const Pixels want = c.want.picture(dir);
    // The sizes are asserted before the samples: the loop below indexes both pictures with one
    // index, which needs them to be equally long.
    ASSERT_EQ(out.width, want.width);
    ASSERT_EQ(out.height, want.height);
    if (c.want.tolerance == 0) {
        EXPECT_EQ(out.data, want.data);
    } else {
        // Counts the samples that are too far off rather than failing on each, so a wrong picture
        // gives one message. The subtraction is done in int, so 10 - 12 is -2 and its absolute
        // value 2, with no wrap-around.
        int far = 0;
        for (std::size_t i = 0; i < out.data.size(); ++i)
            far += std::abs(out.data[i] - want.data[i]) > c.want.tolerance;
        EXPECT_EQ(far, 0) << "samples more than " << c.want.tolerance << " away";
    }
    if (!c.want.orientation.empty()) {
        // Asks another program, since fx's own idea of the orientation it wrote would prove
        // nothing to the viewers that have to honour it.
        EXPECT_EQ(toolOutput({"identify", "-format", "%[orientation]", dir / c.output}), c.want.orientation);
    }
    // Nothing else written or left behind; the input as it was.
    auto namesAfter = namesBefore;
    // An output that was there before, such as the input written over itself, adds no name. A new
    // one is put in and the list sorted again to match the order of names().
    if (std::find(namesAfter.begin(), namesAfter.end(), c.output) == namesAfter.end()) {
        namesAfter.push_back(c.output);
        std::sort(namesAfter.begin(), namesAfter.end());
    }
    EXPECT_EQ(dir.names(), namesAfter);
    // The output is the one file allowed to change, so it is dropped from both snapshots. When it
    // is also the input nothing is left to compare for it, and the picture check above has covered
    // it.
    before.erase(fs::path(c.output).filename());
    auto after = regularFiles(dir);
    after.erase(fs::path(c.output).filename());
    EXPECT_EQ(after, before);
}

// A set-up that writes `content` as it stands. The strings are captured by value, because the
// closure outlives this call: the table is built first and the closure runs when its test does.
std::function<void(const TempFolder&)> text(std::string name, std::string content)
{
    return [name, content](const TempFolder& d) { writeBytes(d / name, content); };
}

// The input as ImageMagick reads it.
std::function<Pixels(const TempFolder&)> asMagickReads(std::string name, std::vector<std::string> options = {})
{
    // Reads the file when called, not when the row is built. `name` may carry a frame such as
    // "in.gif[1]", which ImageMagick understands, and `options` such as "-auto-orient" choose
    // between the picture as stored and as turned.
    return [name, options](const TempFolder& d) { return magickRgb(d / name, options); };
}

// The part of the message shared by the rows that do not pin down an exact reason; rows about one
// particular reason give that text instead.
const std::string kDamaged = "damaged or truncated";

// For the inputs made through libvips here.
void startVips()
{
    // A function's static is initialised once per process, so each set-up may call this freely.
    // The assertion ends only this function: a caller goes on after a failure, though the test is
    // already marked as failed.
    static const bool started = VIPS_INIT("fx_apply_files_test") == 0;
    ASSERT_TRUE(started);
}

// "Pf" announces one band and "PF" three, and the sign of the scale tells the byte order. One
// band, 4 x 2, little-endian gives "Pf\n4 2\n-1.0\n"; the samples must follow directly.
std::string pfmHeader(int bands, int width, int height, bool littleEndian)
{
    return std::string(bands == 1 ? "Pf" : "PF") + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           (littleEndian ? "-1.0" : "1.0") + "\n";
}

// The text kinds P1, P2 and P3. Counts go by samples, not pixels: 2 x 1 in P3 needs 6 values and 2
// x 2 needs 12. In PgmSixteenBits, 129 of 65535 is 129 / 257 = 0.502 and rounds to 1, where merely
// dropping the low byte would give 0; 32896 / 257 is exactly 128.
INSTANTIATE_TEST_SUITE_P(
    PlainPnm, ApplyFileTest,
    testing::Values(
        FileCase{"PbmCutAfterHeader", text("in.pbm", "P1\n4 3\n"), "in.pbm", "out.png", {}, 1, kDamaged, {}},
        FileCase{"PgmHalfItsValues",
                 text("in.pgm", "P2\n4 2\n255\n10 20 30 40\n"),
                 "in.pgm",
                 "out.png",
                 {},
                 1,
                 kDamaged,
                 {}},
        FileCase{"PpmNotANumber",
                 text("in.ppm", "P3\n2 1\n255\n1 2 3 4 five 6\n"),
                 "in.ppm",
                 "out.png",
                 {},
                 1,
                 "value 5 of 6 is not a number",
                 {}},
        FileCase{"PpmTooFewValues",
                 text("in.ppm", "P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11\n"),
                 "in.ppm",
                 "out.png",
                 {},
                 1,
                 "the file ends after 11 of 12 values",
                 {}},
        FileCase{"PbmOtherDigit", text("in.pbm", "P1\n2 1\n0 7\n"), "in.pbm", "out.png", {}, 1, kDamaged, {}},
        // A few bytes that claim 16000 x 16000.
        FileCase{"PgmClaimsALargeSize",
                 text("in.pgm", "P2\n16000 16000\n255\n1 2 3\n"),
                 "in.pgm",
                 "out.png",
                 {},
                 1,
                 kDamaged,
                 {}},
        // Written over itself, it is refused just the same.
        FileCase{"DamagedOutputIsTheInput",
                 text("in.pgm", "P2\n2 2\n255\n1 2 3\n"),
                 "in.pgm",
                 "in.pgm",
                 {},
                 1,
                 kDamaged,
                 {}},
        FileCase{"PbmPacked",
                 text("in.pbm", "P1\n4 2\n0110\n1001\n"),
                 "in.pbm",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.pbm"))},
        FileCase{"PbmWithComments",
                 text("in.pbm", "P1\n# made by hand\n3 2\n0 1 # first row\n1\n1 0 1\n"),
                 "in.pbm",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.pbm"))},
        // Values whose level is no tie: 10 of 100 is 25.5, which readers round either way.
        FileCase{"PgmMaximum100",
                 text("in.pgm", "P2\n5 1\n100\n0 33 67 99 100\n"),
                 "in.pgm",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.pgm"))},
        FileCase{"PgmSixteenBits",
                 text("in.pgm", "P2\n4 1\n65535\n0 129 32896 65535\n"),
                 "in.pgm",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.pgm"))},
        FileCase{"Ppm",
                 text("in.ppm", "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  10 20 30\n"),
                 "in.ppm",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.ppm"))}),
    [](const auto& info) { return std::string(info.param.name); });

// 48 bytes of a 4 x 4 RGB picture, every sample its own.
std::string rgbSamples()
{
    // 41 is odd, so its first 256 multiples all differ modulo 256 and no two of these 48 bytes are
    // alike: 6 gives 246 and 7 gives 287 - 256 = 31. A picture read from the wrong offset
    // therefore can't match by chance.
    std::string bytes;
    for (int i = 0; i < 48; ++i) bytes.push_back(static_cast<char>(i * 41 % 256));
    return bytes;
}

// Like text(), for several files at once. It serves the row that writes over its input: the
// reference is read after the run, so it needs an untouched copy beside the input.
std::function<void(const TempFolder&)> texts(std::vector<std::pair<std::string, std::string>> files)
{
    return [files](const TempFolder& d) {
        for (const auto& [name, content] : files) writeBytes(d / name, content);
    };
}

// Comments stand wherever white space may, two in a row too (which libvips
// alone reads as a width of 1); the maximum is 1..65535 in every kind.
INSTANTIATE_TEST_SUITE_P(BinaryPnm, ApplyFileTest,
                         testing::Values(FileCase{"CommentsInARow",
                                                  text("in.ppm", "P6\n#a\n#b\n4 4\n255\n" + rgbSamples()),
                                                  "in.ppm",
                                                  "out.png",
                                                  {},
                                                  0,
                                                  {},
                                                  picture(asMagickReads("in.ppm"))},
                                         FileCase{
                                             "CommentsEverywhere",
                                             text("in.ppm", "P6#a\n#b\n 4#c\n#d\n4 #e\n#f\n255#g\n" + rgbSamples()),
                                             "in.ppm",
                                             "out.png",
                                             {},
                                             0,
                                             {},
                                             picture(asMagickReads("in.ppm"))},
                                         // Written over itself, it reads back as the same 4 x 4 picture.
                                         FileCase{"CommentsInARowWrittenOverItself",
                                                  texts({{"in.ppm", "P6\n#a\n#b\n4 4\n255\n" + rgbSamples()},
                                                         {"copy.ppm", "P6\n#a\n#b\n4 4\n255\n" + rgbSamples()}}),
                                                  "in.ppm",
                                                  "in.ppm",
                                                  {},
                                                  0,
                                                  {},
                                                  picture(asMagickReads("copy.ppm"))},
                                         FileCase{"GreyMaximumZero",
                                                  text("in.pgm", "P5\n4 4\n0\n" + rgbSamples().substr(0, 16)),
                                                  "in.pgm",
                                                  "out.png",
                                                  {},
                                                  1,
                                                  "its maximum value 0 is outside 1..65535",
                                                  {}},
                                         FileCase{"ColourMaximumTooLarge",
                                                  text("in.ppm", "P6\n2 2\n65536\n" + rgbSamples()),
                                                  "in.ppm",
                                                  "out.png",
                                                  {},
                                                  1,
                                                  "its maximum value 65536 is outside 1..65535",
                                                  {}},
                                         FileCase{"PlainMaximumTooLarge",
                                                  text("in.pgm", "P2\n1 1\n65536\n7\n"),
                                                  "in.pgm",
                                                  "out.png",
                                                  {},
                                                  1,
                                                  "its maximum value 65536 is outside 1..65535",
                                                  {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PFM of `rows` (top first, each `width` pixels of `bands` floats),
// stored bottom to top as the format has it; little-endian when the scale
// is negative.
std::function<void(const TempFolder&)> pfm(std::string name, int width, int bands, std::vector<std::vector<float>> rows,
                                           bool littleEndian = true)
{
    // Captures copies of the rows, as the arguments are gone by the time the set-up runs. Each row
    // must hold width * bands floats; the height in the header is taken from the number of rows.
    return [=](const TempFolder& d) {
        std::string bytes = pfmHeader(bands, width, static_cast<int>(rows.size()), littleEndian);
        // Walks the rows from last to first. For {{1, 1, 1, 1}, {0, 0, 0, 0}} the file starts with
        // the zeros, and a reader that ignores the bottom-up order shows the bright row at the
        // bottom.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            for (const float v : *row) {
                // The float's bits are copied into an integer and then taken apart by shifts, so
                // the bytes written do not depend on the byte order of the machine running the
                // test.
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                for (int i = 0; i < 4; ++i) {
                    // Byte i holds bits 8 * i and up in little-endian order, and the reverse in
                    // big-endian. 1.0f has the bits 0x3F800000, so it is written as 00 00 80 3F or
                    // as 3F 80 00 00.
                    const int shift = littleEndian ? 8 * i : 8 * (3 - i);
                    bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
                }
            }
        writeBytes(d / name, bytes);
    };
}

// Rows of 0 and 1 only: no reader's scaling can tell them apart.
INSTANTIATE_TEST_SUITE_P(Pfm, ApplyFileTest,
                         testing::Values(FileCase{"GreyBrightFirstRow",
                                                  pfm("in.pfm", 4, 1, {{1, 1, 1, 1}, {0, 0, 0, 0}}),
                                                  "in.pfm",
                                                  "out.png",
                                                  {},
                                                  0,
                                                  {},
                                                  picture(asMagickReads("in.pfm"))},
                                         FileCase{"ColourRows",
                                                  pfm("in.pfm", 2, 3,
                                                      {{1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 1, 1}}),
                                                  "in.pfm",
                                                  "out.png",
                                                  {},
                                                  0,
                                                  {},
                                                  picture(asMagickReads("in.pfm"))},
                                         FileCase{"BigEndian",
                                                  pfm("in.pfm", 3, 1, {{0, 1, 0}, {1, 0, 1}, {0, 0, 1}}, false),
                                                  "in.pfm",
                                                  "out.png",
                                                  {},
                                                  0,
                                                  {},
                                                  picture(asMagickReads("in.pfm"))}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 16-bit PNG whose samples are `value(x, y, band)`.
std::function<void(const TempFolder&)> png16(std::string name, int width, int height, int bands,
                                             std::function<std::uint16_t(int, int, int)> value)
{
    // Goes through libvips directly because writeImage() takes Pixels, whose samples have 8 bits.
    return [=](const TempFolder& d) {
        startVips();
        std::vector<std::uint16_t> samples;
        // Row by row, the bands of a pixel side by side, which is the layout libvips expects of a
        // memory image.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < bands; ++b) samples.push_back(value(x, y, b));
        // The size is in bytes, hence two for each sample. The _copy variant keeps its own copy,
        // so the image does not depend on `samples` staying alive.
        vips::VImage image(vips_image_new_from_memory_copy(samples.data(), samples.size() * 2, width, height, bands,
                                                           VIPS_FORMAT_USHORT));
        // The interpretation says that the samples span 0..65535, and the bit depth asks for a
        // 16-bit file. Both matter: in a file saved with 8 bits the rounding under test would
        // already have been done by libvips.
        image
            .copy(vips::VImage::option()->set("interpretation",
                                              bands == 1 ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16))
            .pngsave((d / name).c_str(), vips::VImage::option()->set("bitdepth", 16));
    };
}

// A binary PNM: its header, then `samples` as bytes (one each up to a
// maximum of 255, else two, high byte first).
std::function<void(const TempFolder&)> binaryPnm(std::string name, std::string header, std::vector<unsigned> samples,
                                                 bool wide)
{
    // `wide` must agree with the maximum in `header`, which is not checked here. Samples for P4
    // are passed as ready-packed bytes: a row of 10 pixels takes two bytes, so 10 x 2 takes four.
    return [=](const TempFolder& d) {
        std::string bytes = header;
        for (const unsigned v : samples) {
            // With `wide`, 1023 becomes 03 FF and 1 becomes 00 01. Without it just the low byte is
            // written, so the samples must stay below 256.
            if (wide) bytes.push_back(static_cast<char>(v >> 8));
            bytes.push_back(static_cast<char>(v & 0xFF));
        }
        writeBytes(d / name, bytes);
    };
}

// Deeper samples come down to 8 bits by rounding, as ImageMagick reads them.
INSTANTIATE_TEST_SUITE_P(Depth, ApplyFileTest,
                         testing::Values(
                             // Every 16-bit value once.
                             FileCase{"GreySixteenBitPng",
                                      png16("in.png", 256, 256, 1, [](int x, int y, int) { return y * 256 + x; }),
                                      "in.png",
                                      "out.png",
                                      {},
                                      0,
                                      {},
                                      picture(asMagickReads("in.png"))},
                             FileCase{"RgbSixteenBitPng",
                                      png16("in.png", 64, 32, 3,
                                            [](int x, int y, int b) {
                                                // The products pass 65535 and wrap in the cast,
                                                // which spreads the samples over the whole range: x
                                                // = 63, y = 31, b = 0 gives 128596, stored as 63060.
                                                // The factor b + 1 makes the bands differ, so
                                                // swapped channels show.
                                                return static_cast<std::uint16_t>((x * 1031 + y * 2053) * (b + 1));
                                            }),
                                      "in.png",
                                      "out.png",
                                      {},
                                      0,
                                      {},
                                      picture(asMagickReads("in.png"))},
                             FileCase{"PgmMaximum1023",
                                      binaryPnm("in.pgm", "P5\n5 1\n1023\n", {0, 1, 2, 511, 1023}, true),
                                      "in.pgm",
                                      "out.png",
                                      {},
                                      0,
                                      {},
                                      picture(asMagickReads("in.pgm"))},
                             FileCase{"PpmMaximum100",
                                      binaryPnm("in.ppm", "P6\n2 1\n100\n", {0, 33, 67, 99, 100, 1}, false),
                                      "in.ppm",
                                      "out.png",
                                      {},
                                      0,
                                      {},
                                      picture(asMagickReads("in.ppm"))},
                             FileCase{"PbmBinary",
                                      binaryPnm("in.pbm", "P4\n10 2\n", {0xA5, 0xC0, 0x3C, 0x40}, false),
                                      "in.pbm",
                                      "out.png",
                                      {},
                                      0,
                                      {},
                                      picture(asMagickReads("in.pbm"))}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame k of a file of several: a pattern of its own.
Pixels frame(int k, int bands = 3)
{
    // The size 8 x 6 is repeated by hand where the files are put together, as the page height in
    // pages() and as the frame size in animatedPng(). Change them together.
    Pixels p = pattern(8, 6, bands);
    // The shift wraps modulo 256: a sample of 200 is 285 - 256 = 29 in frame 1. Every sample
    // moves, so a neighbouring frame read by mistake can't pass for the one asked for.
    for (auto& v : p.data) v = static_cast<std::uint8_t>(v + 85 * k);
    return p;
}

// `frames` frames as an animated GIF, written by ImageMagick (full frames,
// each as it is).
std::function<void(const TempFolder&)> animatedGif(std::string name, int frames)
{
    // A frame has 48 pixels and so at most 48 colours, well within the 256 that a GIF palette
    // holds, so the frames need not lose any colour on the way in.
    return [=](const TempFolder& d) {
        std::vector<std::string> args{"convert"};
        for (int k = 0; k < frames; ++k) {
            const auto part = d / ("frame" + std::to_string(k) + ".png");
            writeImage(part, frame(k));
            args.push_back(part);
        }
        args.push_back(d / name);
        // In a lambda the assertion ends just the lambda. The test carries on with whatever files
        // there are, but it is already marked as failed.
        ASSERT_EQ(runTool(args), 0);
        // The parts are deleted before the test lists the folder, so the GIF is the one file it
        // finds there.
        for (int k = 0; k < frames; ++k) fs::remove(d / ("frame" + std::to_string(k) + ".png"));
    };
}

// `frames` pages as one TIFF (or WebP), written by libvips.
std::function<void(const TempFolder&)> pages(std::string name, int frames)
{
    // Stacks the frames into one tall image, 8 x 18 for three of them, and lets the saver cut it
    // into pages again. The file name's extension chooses the format.
    return [=](const TempFolder& d) {
        startVips();
        std::vector<vips::VImage> parts;
        for (int k = 0; k < frames; ++k) {
            const Pixels p = frame(k);
            // The pixels are copied into the image, since `p` ends with each turn of the loop
            // while the parts are joined after it.
            parts.emplace_back(vips_image_new_from_memory_copy(p.data.data(), p.data.size(), p.width, p.height, p.bands,
                                                               VIPS_FORMAT_UCHAR));
        }
        vips::VImage all = vips::VImage::arrayjoin(parts, vips::VImage::option()->set("across", 1));
        all = all.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // Tells the saver where to cut. Without it the stacked frames would be saved as one tall
        // page, and the rows that expect several frames would not test that. The height of the
        // joined image has to be a multiple of it.
        all.set("page-height", 6);
        // WebP lossless, so the frame can be compared exactly.
        const std::string options = fs::path(name).extension() == ".webp" ? "[lossless]" : "";
        all.write_to_file(((d / name).string() + options).c_str());
    };
}

// The chunks of a PNG file after its signature, as (type, data).
std::vector<std::pair<std::string, std::string>> chunksOf(const std::string& png)
{
    // Reads files written by the test itself, so it does not verify checksums. It relies on the
    // 8-byte signature being there.
    std::vector<std::pair<std::string, std::string>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::size_t length = 0;
        // The length is stored high byte first. The cast to unsigned char matters: a plain char
        // may be negative, and its sign would then spread over the higher bits.
        for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        // The 12 bytes besides the data are the length, the type and the checksum, four each. The
        // loop condition asks for as many, so it ends cleanly behind IEND, whose data is empty.
        at += 12 + length;
    }
    return chunks;
}

// An animated PNG of `frames` frames, frame k being frame(k): frame 0 as
// the default image (written by libvips), the others as fcTL and fdAT
// chunks after it. A default image that is not `inTheAnimation` has no fcTL
// before it, and the animation is frames 1 and on.
std::function<void(const TempFolder&)> animatedPng(std::string name, int frames, bool inTheAnimation = true)
{
    return [=](const TempFolder& d) {
        // One counter numbers the fcTL and fdAT chunks together, in file order, as APNG demands.
        // Three frames with one IDAT each give fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT 4. With the
        // default image apart they give fcTL 0, fdAT 1, fcTL 2, fdAT 3.
        std::uint32_t sequence = 0;
        auto frameControl = [&] {
            std::string data;
            // The number in the sequence, then the frame's width and height, and its offset. Each
            // frame covers the whole 8 x 6 picture, so it needs nothing from the frame before it.
            for (const std::uint32_t v : {sequence++, 8u, 6u, 0u, 0u}) putBigEndian(data, v);
            data += std::string{0, 1, 0, 10, 0, 0};  // a tenth of a second; no disposal, no blending
            return pngChunk("fcTL", data);
        };
        std::string bytes = "\x89PNG\r\n\x1a\n";
        for (int k = 0; k < frames; ++k) {
            const auto part = d / ("frame" + std::to_string(k) + ".png");
            writeImage(part, frame(k));
            // Each frame is first written as a PNG of its own and its compressed pixel data lifted
            // out. This works because the frames agree in size and bands, so frame 0's IHDR
            // describes the data of the others too.
            const auto chunks = chunksOf(fileBytes(part));
            fs::remove(part);
            if (k > 0) bytes += frameControl();
            for (const auto& [type, data] : chunks) {
                // acTL has to stand before the first IDAT, so it goes in directly behind IHDR. A
                // frame control placed here, before the pixels, is what makes the default image
                // the first frame of the animation.
                if (k == 0 && type == "IHDR") {
                    std::string control;
                    // acTL counts the frames of the animation alone. With the default image apart,
                    // three pictures are announced as 2, and the test still expects fx to speak of
                    // 3 frames.
                    putBigEndian(control, static_cast<std::uint32_t>(inTheAnimation ? frames : frames - 1));
                    putBigEndian(control, 0);
                    bytes += pngChunk(type, data) + pngChunk("acTL", control);
                    if (inTheAnimation) bytes += frameControl();
                } else if (type == "IDAT") {
                    std::string numbered;
                    // fdAT is IDAT with a sequence number in front of its data. Later frames must
                    // use it, since a reader without APNG support would take further IDAT chunks
                    // for more of the default image.
                    if (k > 0) putBigEndian(numbered, sequence++);
                    bytes += pngChunk(k == 0 ? "IDAT" : "fdAT", numbered + data);
                }
            }
        }
        // Chunks other than IHDR and IDAT are not carried over from the parts, their IEND
        // included, so the one end marker is added here.
        writeBytes(d / name, bytes + pngChunk("IEND", ""));
    };
}

// The expected picture straight from memory, for the formats that keep frames exactly. It reads no
// file, so it also holds where the input has been written over, and it does not depend on how
// ImageMagick numbers frames.
std::function<Pixels(const TempFolder&)> frameOf(int k)
{
    return [k](const TempFolder&) { return frame(k); };
}

// A file of several frames is read only as one chosen frame.
INSTANTIATE_TEST_SUITE_P(
    Frames, ApplyFileTest,
    testing::Values(
        FileCase{"AnimatedGifRefused",
                 animatedGif("in.gif", 3),
                 "in.gif",
                 "out.png",
                 {},
                 1,
                 "it holds 3 frames and fx reads one (choose it with --page N, 0..2, or as '",
                 {}},
        FileCase{"MultiPageTiffRefused", pages("in.tif", 2), "in.tif", "out.tif", {}, 1, "--page N, 0..1", {}},
        FileCase{"AnimatedWebpRefused", pages("in.webp", 4), "in.webp", "out.png", {}, 1, "it holds 4 frames", {}},
        // Writing over it would lose the other frames.
        FileCase{"OverwritingTheInputRefused", animatedGif("in.gif", 2), "in.gif", "in.gif", {}, 1, "2 frames", {}},
        FileCase{"GifPageChosen",
                 animatedGif("in.gif", 3),
                 "in.gif",
                 "out.png",
                 {"--page", "1"},
                 0,
                 {},
                 picture(asMagickReads("in.gif[1]"))},
        FileCase{"GifFrameInTheName",
                 animatedGif("in.gif", 3),
                 "in.gif[2]",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(asMagickReads("in.gif[2]"))},
        FileCase{
            "TiffPageChosen", pages("in.tif", 3), "in.tif", "out.png", {"--page", "2"}, 0, {}, picture(frameOf(2))},
        FileCase{"TiffFrameInTheName", pages("in.tif", 3), "in.tif[0]", "out.png", {}, 0, {}, picture(frameOf(0))},
        FileCase{"TiffFrameAgreesWithPage",
                 pages("in.tif", 3),
                 "in.tif[1]",
                 "out.png",
                 {"--page", "1"},
                 0,
                 {},
                 picture(frameOf(1))},
        FileCase{
            "WebpPageChosen", pages("in.webp", 2), "in.webp", "out.png", {"--page", "1"}, 0, {}, picture(frameOf(1))},
        FileCase{"NoSuchPage",
                 pages("in.tif", 3),
                 "in.tif",
                 "out.png",
                 {"--page", "3"},
                 1,
                 "it has no frame 3 (it holds 3, 0..2)",
                 {}},
        FileCase{"NameAndPageDisagree",
                 pages("in.tif", 3),
                 "in.tif[1]",
                 "out.png",
                 {"--page", "2"},
                 1,
                 "it names frame 1, and --page 2 another",
                 {}},
        FileCase{"OneFrameFileWithPageZero",
                 [](const TempFolder& d) { writeImage(d / "in.png", frame(0)); },
                 "in.png",
                 "out.png",
                 {"--page", "0"},
                 0,
                 {},
                 picture(frameOf(0))},
        FileCase{"OneFrameFileWithPageOne",
                 [](const TempFolder& d) { writeImage(d / "in.png", frame(0)); },
                 "in.png",
                 "out.png",
                 {"--page", "1"},
                 1,
                 "it has no frame 1 (it holds one, frame 0)",
                 {}},
        // libvips reads an animated PNG's default image only: that one may be chosen.
        FileCase{"AnimatedPngRefused",
                 animatedPng("in.png", 3),
                 "in.png",
                 "out.png",
                 {},
                 1,
                 "it holds 3 frames and fx reads one (choose it with --page 0 or as '",
                 {}},
        FileCase{"AnimatedPngOverwritingTheInputRefused",
                 animatedPng("in.png", 2),
                 "in.png",
                 "in.png",
                 {},
                 1,
                 "of an animated PNG fx reads only frame 0, its default image",
                 {}},
        FileCase{"AnimatedPngWithItsDefaultImageApart",
                 animatedPng("in.png", 3, false),
                 "in.png",
                 "out.png",
                 {},
                 1,
                 "it holds 3 frames",
                 {}},
        FileCase{"AnimatedPngFirstFrameChosen",
                 animatedPng("in.png", 3),
                 "in.png",
                 "out.png",
                 {"--page", "0"},
                 0,
                 {},
                 picture(frameOf(0))},
        FileCase{"AnimatedPngFirstFrameInTheName",
                 animatedPng("in.png", 3, false),
                 "in.png[0]",
                 "out.png",
                 {},
                 0,
                 {},
                 picture(frameOf(0))},
        FileCase{"AnimatedPngOtherFrameRefused",
                 animatedPng("in.png", 3),
                 "in.png",
                 "out.png",
                 {"--page", "2"},
                 1,
                 "of an animated PNG fx reads only frame 0, its default image, not frame 2 (choose it with --page 0",
                 {}},
        FileCase{"AnimatedPngNoSuchFrame",
                 animatedPng("in.png", 3),
                 "in.png[3]",
                 "out.png",
                 {},
                 1,
                 "it has no frame 3 (it holds 3, 0..2)",
                 {}},
        // Its other frames would go with it; fx cannot read them all.
        FileCase{"AnimatedPngOverwrittenRefused",
                 animatedPng("in.png", 3),
                 "in.png[0]",
                 "in.png",
                 {},
                 1,
                 "writing over the input would drop 2 of its 3 frames",
                 {}},
        FileCase{"AnimatedPngAllFramesRefused",
                 animatedPng("in.png", 3),
                 "in.png",
                 "out.gif",
                 {"--frames", "all"},
                 1,
                 "of an animated PNG fx reads only frame 0, its default image, and not all 3 frames",
                 {}},
        // An animation of one frame loses nothing.
        FileCase{
            "PngAnimationOfOneFrame", animatedPng("in.png", 1), "in.png", "out.png", {}, 0, {}, picture(frameOf(0))},
        FileCase{
            "NoSuchFileBeforeTheFrame", [](const TempFolder&) {}, "in.gif[1]", "out.png", {}, 1, "no such file", {}},
        FileCase{"NegativePage",
                 pages("in.tif", 2),
                 "in.tif",
                 "out.png",
                 {"--page", "-1"},
                 2,
                 "--page: '-1' is outside 0..",
                 {}},
        FileCase{"PageNotANumber",
                 pages("in.tif", 2),
                 "in.tif",
                 "out.png",
                 {"--page", "one"},
                 2,
                 "--page: 'one' is not a whole number",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// `pixels` written through libvips with EXIF (or TIFF) orientation
// `orientation`; a JPEG at quality 100.
std::function<void(const TempFolder&)> oriented(std::string name, int orientation, Pixels pixels)
{
    // `pixels` is captured by value, so the closure can run on its own later. The pixels are
    // stored as given and only the tag is set: the file says how it should be turned, and turning
    // it is up to the reader.
    return [=](const TempFolder& d) {
        startVips();
        vips::VImage image(vips_image_new_from_memory_copy(pixels.data.data(), pixels.data.size(), pixels.width,
                                                           pixels.height, pixels.bands, VIPS_FORMAT_UCHAR));
        // A memory image does not say what its bands mean, so the interpretation is set by hand:
        // one band is grey, anything else is taken as sRGB.
        image = image.copy(vips::VImage::option()->set("interpretation", pixels.bands == 1 ? VIPS_INTERPRETATION_B_W
                                                                                           : VIPS_INTERPRETATION_sRGB));
        // The field libvips writes out as the file's orientation, 1 to 8. Orientations 5 to 8 swap
        // width and height when applied.
        image.set("orientation", orientation);
        image.set("exif-ifd0-ImageDescription", "oriented");
        // Full quality keeps the JPEG's own loss small, so that the tolerance of 2 in the rows
        // below is enough for a second round of compression.
        const std::string options = fs::path(name).extension() == ".jpg" ? "[Q=100]" : "";
        image.write_to_file(((d / name).string() + options).c_str());
    };
}

// Grey blocks of 8 x 8, three across and two down, each its own level:
// every turn and mirror of it differs, and a JPEG keeps flat blocks nearly
// exactly.
Pixels blocks()
{
    // The blocks coincide with the 8 x 8 blocks that JPEG compresses one by one, so no edge falls
    // inside one.
    Pixels p{24, 16, 1, std::vector<std::uint8_t>(24 * 16)};
    // Integer division turns the coordinates into block numbers: the upper row gets 20, 60 and
    // 100, the lower 140, 180 and 220. The steps of 40 are far above the tolerances used, so a
    // wrong turn can't slip through.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) p.at(x, y, 0) = static_cast<std::uint8_t>(20 + 40 * (x / 8 + 3 * (y / 8)));
    return p;
}

// The pattern is 6 x 4 and not square, so a quarter turn that was missed already shows in the
// size. The output is a PNG, which compares exactly.
FileCase turnedTiff(int orientation)
{
    // The eight rows share this name, though gtest needs unique ones; the name function of the
    // suite below adds the number.
    return FileCase{"TiffOrientation",
                    oriented("in.tif", orientation, pattern(6, 4, 3)),
                    "in.tif",
                    "out.png",
                    {},
                    0,
                    {},
                    picture(asMagickReads("in.tif", {"-auto-orient"}))};
}

// The picture as a person sees it: turned upright by its orientation
// before the effect, written with orientation 1, as ImageMagick's
// -auto-orient has it.
INSTANTIATE_TEST_SUITE_P(
    Orientation, ApplyFileTest,
    testing::Values(turnedTiff(1), turnedTiff(2), turnedTiff(3), turnedTiff(4), turnedTiff(5), turnedTiff(6),
                    turnedTiff(7), turnedTiff(8),
                    FileCase{"JpegTurnedUpright",
                             oriented("in.jpg", 6, blocks()),
                             "in.jpg",
                             "out.jpg",
                             {},
                             0,
                             {},
                             picture(asMagickReads("in.jpg", {"-auto-orient"}), 2, "TopLeft")},
                    FileCase{"JpegKeptAsStored",
                             oriented("in.jpg", 6, blocks()),
                             "in.jpg",
                             "out.jpg",
                             {"--no-auto-orient"},
                             0,
                             {},
                             picture(asMagickReads("in.jpg"), 2, "RightTop")},
                    // Stripped of its metadata, the picture is still upright.
                    FileCase{"JpegStrippedStillTurned",
                             oriented("in.jpg", 8, blocks()),
                             "in.jpg",
                             "out.jpg",
                             {"--strip"},
                             0,
                             {},
                             picture(asMagickReads("in.jpg", {"-auto-orient"}), 2, "Undefined")},
                    FileCase{"JpegMirroredToPng",
                             oriented("in.jpg", 5, blocks()),
                             "in.jpg",
                             "out.png",
                             {},
                             0,
                             {},
                             picture(asMagickReads("in.jpg", {"-auto-orient"}), 2)},
                    FileCase{"TiffTurnedUpright",
                             oriented("in.tif", 7, pattern(6, 4, 3)),
                             "in.tif",
                             "out.tif",
                             {},
                             0,
                             {},
                             picture(asMagickReads("in.tif", {"-auto-orient"}), 0, "TopLeft")},
                    FileCase{"TiffKeptAsStored",
                             oriented("in.tif", 7, pattern(6, 4, 3)),
                             "in.tif",
                             "out.tif",
                             {"--no-auto-orient"},
                             0,
                             {},
                             picture(asMagickReads("in.tif"), 0, "RightBottom")},
                    FileCase{"WebpTurnedUpright",
                             oriented("in.webp", 3, blocks()),
                             "in.webp",
                             "out.webp",
                             {},
                             0,
                             {},
                             picture(asMagickReads("in.webp", {"-auto-orient"}), 8, "TopLeft")},
                    FileCase{"OverwritingTheInputTurnsIt",
                             oriented("in.tif", 6, pattern(6, 4, 3)),
                             "in.tif",
                             "in.tif",
                             {},
                             0,
                             {},
                             picture(
                                 [](const TempFolder&) {
                                     // Worked out in memory and not read through ImageMagick,
                                     // because by the time the picture is wanted the input has
                                     // been replaced by the output.
                                     const Pixels p = pattern(6, 4, 3);
                                     // Width and height change places: 6 x 4 as stored becomes 4 x
                                     // 6. A stored pixel (x, y) lands at (3 - y, x), so the first
                                     // stored pixel (0, 0) ends up in the top right corner (3, 0).
                                     Pixels turned{4, 6, 3, std::vector<std::uint8_t>(p.data.size())};
                                     // Orientation 6: the stored rows become columns, right to left.
                                     for (int y = 0; y < 4; ++y)
                                         for (int x = 0; x < 6; ++x)
                                             for (int b = 0; b < 3; ++b) turned.at(3 - y, x, b) = p.at(x, y, b);
                                     return turned;
                                 },
                                 0, "TopLeft")}),
    [](const auto& info) {
        // Tells the eight turned TIFFs apart by their place in the list. They stand first and in
        // order, so index 0 becomes "TiffOrientation1" and the number is the orientation. A row
        // put in front of them would break that match.
        return std::string(info.param.name) +
               (std::string(info.param.name) == "TiffOrientation" ? std::to_string(info.index + 1) : std::string());
    });

// ---- output through links, and an existing output's owner and mode ----

struct LinkCase {
    const char* name;
    // Runs after the test has written in.png, so a row may rename that file and put a link in its
    // place.
    std::function<void(const TempFolder&)> setUp;  // makes in.png and the links
    std::string output;                            // as given to -o
    int exitCode;
    std::string said;     // in stderr, for a failure
    // Relative to the folder and spelled as allNames() gives it, for example "sub/real.png". It
    // may be a file that does not exist before the run, as with a dangling link.
    std::string written;  // the file that holds the picture (exit 0)
    // What stays: symbolic links (name -> target) and files (name -> bytes).
    std::map<std::string, std::string> links;
    // Checked byte for byte after the run, for instance to show that the other name of a hard link
    // still has the old content.
    std::map<std::string, std::string> files;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Separate from ApplyFileTest because here the input is the same for all rows and what varies is
// where the output's name leads, subfolders and links included.
class ApplyLinkTest : public testing::TestWithParam<LinkCase> {
protected:
    TempFolder dir;
};

// Every name under the folder, subfolders included, sorted.
void addNames(const fs::path& folder, const fs::path& base, std::vector<std::string>& names)
{
    // Names are taken relative to `base`, the top folder, and not to the folder being read, so a
    // file in a subfolder appears as "sub/real.png" however deep the recursion is.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(base).string());
        // Links are names, never followed (one may loop).
        if (entry.symlink_status().type() == fs::file_type::directory) addNames(entry.path(), base, names);
    }
}

std::vector<std::string> allNames(const TempFolder& dir)
{
    // Unlike TempFolder's names(), which the other suite compares, this is built to look into
    // subfolders, because a link may lead the writing there. Sorting is needed as
    // directory_iterator gives no particular order.
    std::vector<std::string> names;
    addNames(dir.path(), dir.path(), names);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(ApplyLinkTest, WritesTheFileTheLinkNamesAndKeepsTheLink)
{
    const LinkCase& c = GetParam();
    // The input comes before the set-up, and the listing after it, so the links and files a row
    // makes count as there before the run.
    writeImage(dir / "in.png", pattern(9, 7, 3));
    c.setUp(dir);
    auto namesBefore = allNames(dir);

    const RunResult r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / c.output, "--seed", "1"});
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
        // Threshold at its defaults changes no pixel, so the file the link leads to must hold the
        // input's picture. It is read by its own name and not through the link, which shows where
        // the data really went.
        EXPECT_EQ(readImage(dir / c.written).data, pattern(9, 7, 3).data) << c.written;
        // Only a file that did not exist adds a name, as "made.png" does behind the dangling link.
        // In the other rows that succeed, the listing has to stay the same.
        if (std::find(namesBefore.begin(), namesBefore.end(), c.written) == namesBefore.end()) {
            namesBefore.push_back(c.written);
            std::sort(namesBefore.begin(), namesBefore.end());
        }
    } else {
        EXPECT_TRUE(r.err.starts_with("fx: error: ")) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    }
    // No temporary left anywhere, no link replaced.
    EXPECT_EQ(allNames(dir), namesBefore);
    // Looks at the link itself: had the output replaced it, a plain file of the same name would
    // stand here, and the listing of names alone would not show that.
    for (const auto& [link, target] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(fs::read_symlink(dir / link).string(), target) << link;
    }
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(fileBytes(dir / name), bytes) << name;
}

// The target is stored as written and not resolved. A relative one therefore counts from the
// folder the link is in: "sub/second.png" pointing to "real.png" means "sub/real.png".
void link(const TempFolder& d, const std::string& name, const std::string& target)
{
    fs::create_symlink(target, d / name);
}

// Rows that succeed name the file at the end of the links, and the links that must survive. Rows
// that fail leave `written` empty and give a part of the message.
INSTANTIATE_TEST_SUITE_P(
    Links, ApplyLinkTest,
    testing::Values(LinkCase{"LinkBesideItsTarget",
                             [](const TempFolder& d) {
                                 writeBytes(d / "real.png", "old");
                                 link(d, "out.png", "real.png");
                             },
                             "out.png",
                             0,
                             {},
                             "real.png",
                             {{"out.png", "real.png"}},
                             {}},
                    // The temporary is made in the target's folder, so the rename stays in one file system.
                    LinkCase{"LinkIntoAnotherFolder",
                             [](const TempFolder& d) {
                                 fs::create_directory(d / "sub");
                                 writeBytes(d / "sub" / "real.png", "old");
                                 link(d, "out.png", "sub/real.png");
                             },
                             "out.png",
                             0,
                             {},
                             "sub/real.png",
                             {{"out.png", "sub/real.png"}},
                             {}},
                    LinkCase{"ChainOfLinks",
                             [](const TempFolder& d) {
                                 fs::create_directory(d / "sub");
                                 writeBytes(d / "sub" / "real.png", "old");
                                 link(d, "sub/second.png", "real.png");
                                 link(d, "out.png", "sub/second.png");
                             },
                             "out.png",
                             0,
                             {},
                             "sub/real.png",
                             {{"out.png", "sub/second.png"}, {"sub/second.png", "real.png"}},
                             {}},
                    LinkCase{"AbsoluteLink",
                             [](const TempFolder& d) {
                                 writeBytes(d / "real.png", "old");
                                 // The target contains the temporary folder's path, which is not
                                 // known while the table is built, so this row can't list the link
                                 // among those to be checked.
                                 link(d, "out.png", (d / "real.png").string());
                             },
                             "out.png",
                             0,
                             {},
                             "real.png",
                             {},
                             {}},
                    // A link to no file yet: the file is made, as a shell's > would.
                    LinkCase{"DanglingLink",
                             [](const TempFolder& d) { link(d, "out.png", "made.png"); },
                             "out.png",
                             0,
                             {},
                             "made.png",
                             {{"out.png", "made.png"}},
                             {}},
                    // The input through a link is the output through it.
                    LinkCase{"LinkedInputWrittenOver",
                             [](const TempFolder& d) {
                                 // in.png is then a link, and the run reads and writes through it.
                                 // The new picture has to land in real.png with the link still in
                                 // place.
                                 fs::rename(d / "in.png", d / "real.png");
                                 link(d, "in.png", "real.png");
                             },
                             "in.png",
                             0,
                             {},
                             "real.png",
                             {{"in.png", "real.png"}},
                             {}},
                    // A hard link is another name of the same file: the rename gives the
                    // output name a new file, and the other name keeps the old one.
                    LinkCase{"HardLinkIsSplit",
                             [](const TempFolder& d) {
                                 writeBytes(d / "out.png", "old");
                                 // Both names share one inode at first, so writing into the file
                                 // in place would change other.png as well. That it still reads
                                 // "old" shows that a new file took over the output name.
                                 fs::create_hard_link(d / "out.png", d / "other.png");
                             },
                             "out.png",
                             0,
                             {},
                             "out.png",
                             {},
                             {{"other.png", "old"}}},
                    LinkCase{"LinkLoop",
                             [](const TempFolder& d) {
                                 // Neither name leads to a file, so opening either one fails with
                                 // the system's own text, which the row expects in the message.
                                 link(d, "out.png", "loop.png");
                                 link(d, "loop.png", "out.png");
                             },
                             "out.png",
                             1,
                             "Too many levels of symbolic links",
                             {},
                             {{"out.png", "loop.png"}},
                             {}},
                    LinkCase{"LinkToAFolder",
                             [](const TempFolder& d) {
                                 fs::create_directory(d / "sub");
                                 link(d, "out.png", "sub");
                             },
                             "out.png",
                             1,
                             "is a folder",
                             {},
                             {{"out.png", "sub"}},
                             {}},
                    LinkCase{"LinkIntoAMissingFolder",
                             [](const TempFolder& d) { link(d, "out.png", "nowhere/real.png"); },
                             "out.png",
                             1,
                             "does not exist",
                             {},
                             {{"out.png", "nowhere/real.png"}},
                             {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An existing output keeps its mode, and its owner and group where the
// writer may give them (root may); a new one gets 0666 less the umask.
// `data` as a zlib stream of stored (uncompressed) blocks.
std::string zlibStored(const std::string& data)
{
    // The two header bytes of a zlib stream: deflate with a 32K window, and a check value that
    // makes the pair, read as a 16-bit number, divisible by 31 (0x7801 = 30721 = 31 * 991).
    std::string out{'\x78', '\x01'};
    // The two halves of the Adler-32 checksum, which starts from 1 and 0, not from two zeros.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    // No condition in the loop head: empty data must still produce one block, of length 0 and
    // marked as last, for the stream to be valid.
    for (std::size_t at = 0;;) {
        // A stored block keeps its length in 16 bits, so it carries at most 65535 bytes. 70000
        // bytes become a block of 65535 and a last one of 4465.
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        // Bit 0 marks the last block and the two bits above it, left 0, say that it is stored. The
        // rest of the byte is padding.
        out += static_cast<char>(last ? 1 : 0);
        // The length and its complement, low byte first, unlike the checksum at the end. A length
        // of 5 gives 05 00 FA FF.
        for (const std::size_t v : {length, length ^ 0xFFFF})
            out += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
        out += data.substr(at, length);
        at += length;
        if (last) break;
    }
    // The checksum runs over the plain data, not over the block headers. The bytes are taken as
    // unsigned, because negative values would spoil the sums; 65521 is the modulus Adler-32
    // prescribes.
    for (const unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, b << 16 | a);
    return out;
}

// A PNG's text chunks of every kind, compressed or not, before and after
// its pixels, XMP's among them: the output has the same pixels as without
// them, and the XMP of the last chunk that names it (as the loader reads
// it), though fx no longer lets the loader inflate the others.
TEST(ApplyPngTextTest, APngsTextChunksLeaveItsPixelsAndItsXmp)
{
    const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    TempFolder dir;
    const Pixels picture = pattern(5, 3, 3);
    // The PNG is put together by hand so that the test decides exactly which text chunks it has
    // and where they stand.
    std::string header;
    putBigEndian(header, 5);
    putBigEndian(header, 3);
    // 8 bits per sample and colour type 2, RGB, followed by the standard compression and filter
    // methods and no interlacing.
    header += std::string{8, 2, 0, 0, 0};
    std::string rows;
    // PNG puts a filter byte in front of each row, and 0 means the row is stored as it is. With 5
    // RGB pixels, a row takes 1 + 15 bytes.
    for (int y = 0; y < 3; ++y)
        rows += '\0' + std::string(picture.data.begin() + y * 15, picture.data.begin() + (y + 1) * 15);
    const std::string start = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    const std::string pixels = pngChunk("IDAT", zlibStored(rows)) + pngChunk("IEND", "");
    // The length is given because the string contains a NUL, which ends the keyword in the file;
    // built from the literal alone, the string would stop before it. The same holds for the other
    // literals with a length here.
    const std::string xmpKey("XML:com.adobe.xmp\0", 18);
    // What stands between an iTXt keyword and its text: compressed, by method 0, then an empty
    // language tag and an empty translated keyword, each just its ending NUL.
    const std::string itxtCompressed("\1\0\0\0", 4);
    // Two chunks carry the XMP keyword, an older text first and the wanted one later, with an
    // unrelated chunk between and another behind them. Taking the first XMP chunk, or simply the
    // last iTXt chunk, would give the wrong text.
    const std::string text =
        pngChunk("tEXt", std::string("Title\0plain", 11)) +
        pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibStored(std::string(5000, 'z'))) +
        pngChunk("iTXt", xmpKey + itxtCompressed + zlibStored("<x:xmpmeta>an older one</x:xmpmeta>")) +
        pngChunk("iTXt", std::string("Author\0\0\0\0\0", 11) + "plain international") +
        pngChunk("iTXt", xmpKey + itxtCompressed + zlibStored(kXmp)) +
        pngChunk("iTXt", std::string("Note\0", 5) + itxtCompressed + zlibStored("deflated note"));
    // The same picture without any text, as the control: its output must have the same pixels and
    // no XMP at all.
    writeBytes(dir / "plain.png", start + pixels);
    // The 12 bytes cut off below are the closing IEND chunk, which has no data. The late text
    // chunk goes in its place and a new IEND behind it.
    const std::string withText = start + text + pixels;
    // The same chunks after the pixel data too.
    writeBytes(dir / "text.png", withText.substr(0, withText.size() - 12) +
                                     pngChunk("zTXt", std::string("After\0\0", 7) + zlibStored("late")) +
                                     pngChunk("IEND", ""));
    // Checks the hand-made file before fx gets it, so that a mistake in putting it together is not
    // taken for a failure of fx.
    ASSERT_EQ(readImage(dir / "text.png").data, picture.data);
    for (const char* name : {"plain.png", "text.png"}) {
        SCOPED_TRACE(name);
        const auto out = dir / (std::string("out-") + name);
        const RunResult r = runFx({"apply", "threshold", dir / name, "-o", out, "--seed", "1", "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readImage(out).data, picture.data);
        // For plain.png the expected text is empty: fx must not add a packet where the input has
        // none.
        EXPECT_EQ(xmpOf(out), std::string(name) == "text.png" ? kXmp : "");
    }
}

TEST(ApplyOutputTest, AnExistingOutputKeepsItsModeAndOwner)
{
    const TempFolder dir;
    writeImage(dir / "in.png", pattern(5, 5, 3));
    // The modes are chosen so that a usual umask would not produce them by chance, and one has the
    // set-group-id bit, which lies outside the nine permission bits.
    struct Case {
        mode_t mode;
        bool otherOwner;
    } cases[] = {{0640, false}, {0604, false}, {0600, true}, {02775, true}};
    for (const auto& c : cases) {
        // The mode shows in decimal in a failure message: 0640 appears as 416.
        SCOPED_TRACE(c.mode);
        writeBytes(dir / "out.png", "old");
        // The owner first: a change of owner clears the set-group-id bit.
        if (c.otherOwner && ::geteuid() == 0) {
            // Only root may give a file away. For any other user the step is skipped, and the row
            // then checks the mode with the user's own ids.
            ASSERT_EQ(::chown((dir / "out.png").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod((dir / "out.png").c_str(), c.mode), 0);
        // The expected owner and group are read back from the file, not assumed, so the checks
        // below hold whether or not the owner was changed above.
        struct stat before {};
        ASSERT_EQ(::stat((dir / "out.png").c_str(), &before), 0);

        const RunResult r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--seed", "1"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        struct stat after {};
        ASSERT_EQ(::stat((dir / "out.png").c_str(), &after), 0);
        // A file written in place keeps its inode, so a different number shows that a new file
        // took the name. This makes the checks below meaningful: mode and owner must have been
        // carried over to that new file.
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
        // The mask drops the file type and keeps the permissions together with the set-id and
        // sticky bits, so a lost set-group-id bit in 02775 is noticed.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(readImage(dir / "out.png").data, pattern(5, 5, 3).data);
        // The next row must start with a file of its own; writing into this one would keep the
        // owner and mode that this row gave it.
        fs::remove(dir / "out.png");
    }
    // umask() can't be read without being set, so a value is put in and the old one put back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const RunResult r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / "new.png", "--seed", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat made {};
    ASSERT_EQ(::stat((dir / "new.png").c_str(), &made), 0);
    // With a umask of 022 this is 0644. A temporary file that is made private, as mkstemp does
    // with 0600, must therefore be given its mode before or after it takes the output's name.
    EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);
}

// Directions are as a person sees the picture: an effect on a file stored
// turned gives what it gives on the same picture stored upright.
TEST(ApplyOrientationTest, EffectsWithADirectionWorkOnThePictureAsSeen)
{
    // ImageMagick turns the stored file upright, and the effect then runs on both files. If fx
    // applied the direction before turning the picture, the two results would differ.
    const TempFolder dir;
    // A half turn, a quarter turn and a mirrored case, so that a mistake in just one of those
    // steps is noticed.
    for (int orientation : {6, 3, 5}) {
        SCOPED_TRACE(orientation);
        // oriented() returns a set-up closure meant for the tables; here it is called on the spot
        // with this test's folder.
        oriented("stored.tif", orientation, pattern(48, 32, 3))(dir);
        ASSERT_EQ(runTool({"convert", dir / "stored.tif", "-auto-orient", dir / "upright.tif"}), 0);
        const std::vector<std::vector<std::string>> effects{
            {"wind", "--method", "blast", "--direction", "left"},
            {"wave", "--direction", "vertical", "--amplitude", "30"},
        };
        for (const auto& effect : effects) {
            SCOPED_TRACE(effect.front());
            // The two empty strings hold the places of the input and the output. They are filled
            // in at index 2 and 4 for each of the two runs, so the runs share the seed and all
            // other options.
            std::vector<std::string> args{"apply", effect.front(), "", "-o", "", "--seed", "7"};
            args.insert(args.end(), effect.begin() + 1, effect.end());
            args[2] = dir / "stored.tif";
            args[4] = dir / "from-stored.png";
            auto r = runFx(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            args[2] = dir / "upright.tif";
            args[4] = dir / "from-upright.png";
            r = runFx(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const Pixels fromStored = readImage(dir / "from-stored.png");
            // The pattern is 48 x 32 as stored. Orientation 3 is a half turn and keeps the width,
            // while 5 and 6 swap the sides and give 32. This would fail even if both runs had left
            // the picture unturned and agreed with each other.
            EXPECT_EQ(fromStored.width, orientation == 3 ? 48 : 32);
            EXPECT_EQ(fromStored.data, readImage(dir / "from-upright.png").data);
        }
    }
}

}  // namespace
}  // namespace fxtest
