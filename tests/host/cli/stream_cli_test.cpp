// fx in a pipe: "-" as the input reads standard input, "-o -" writes
// standard output, in the format --output-format names or else the input's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

struct PipeCase {
    const char* name;
    const char* input;     // made from the pattern
    std::string format;    // --output-format, or "" for the input's
    const char* fileForm;  // the output name the same run writes as a file
};

void PrintTo(const PipeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PipeTest : public ::testing::TestWithParam<PipeCase> {
protected:
    TempFolder dir;
};

// cat IN | fx apply threshold - -o - ... | cat > OUT writes what the file
// form writes, byte for byte. The file's first byte comes on its own, as a
// slow writer's would: fx decides what the input is from all of it.
TEST_P(PipeTest, WritesWhatTheFileFormWrites)
{
    const auto& c = GetParam();
    writeImage(dir / c.input, pattern(48, 32, 3));
    const std::string format = c.format.empty() ? "" : " --output-format " + c.format;
    const auto piped = runFx(
        {"-c",
         "set -o pipefail; { head -c 1 \"$1\"; sleep 0.1; tail -c +2 \"$1\"; } | \"$0\" apply threshold - -o -" +
             format + " --level 50 | cat > \"$2\"",
         FX_BINARY, dir / c.input, dir / "piped"},
        {}, "/bin/bash");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const auto file = runFx({"apply", "threshold", dir / c.input, "-o", dir / c.fileForm, "--level", "50"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_TRUE(fileBytes(dir / "piped") == fileBytes(dir / c.fileForm)) << "the piped output differs";
    std::filesystem::rename(dir / "piped", dir / ("piped" + std::filesystem::path(c.fileForm).extension().string()));
    EXPECT_EQ(readImage(dir / ("piped" + std::filesystem::path(c.fileForm).extension().string())).data,
              readImage(dir / c.fileForm).data);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeTest,
                         ::testing::Values(PipeCase{"PngAsPng", "in.png", "png", "file.png"},
                                           PipeCase{"PngAsTiff", "in.png", "TIF", "file.tif"},
                                           // a saver of libvips's modules, which a PNG does not load
                                           PipeCase{"PngAsBmp", "in.png", "bmp", "file.bmp"},
                                           PipeCase{"JpegAsTheInputsFormat", "in.jpg", "", "file.jpg"},
                                           PipeCase{"PngAsTheInputsFormat", "in.png", "", "file.png"},
                                           // ImageMagick's BMP reader, which takes no file in memory
                                           PipeCase{"BmpAsTheInputsFormat", "in.bmp", "", "file.bmp"}),
                         [](const auto& info) { return info.param.name; });

struct StreamRefusal {
    const char* name;
    std::vector<std::string> args;  // IN: a PNG in the folder; OUT: an output path there
    std::string stdinBytes;         // what standard input carries
    int exitCode;
    std::string said;
};

void PrintTo(const StreamRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class StreamRefusalTest : public ::testing::TestWithParam<StreamRefusal> {
protected:
    TempFolder dir;
};

// One line, nothing on standard output, no file written.
TEST_P(StreamRefusalTest, SaysWhyAndWritesNothing)
{
    const auto& c = GetParam();
    writeImage(dir / "in.png", pattern(8, 8, 3));
    writeBytes(dir / "stdin", c.stdinBytes);
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args;
    for (const auto& arg : c.args)
        args.push_back(arg == "IN" ? (dir / "in.png").string() : arg == "OUT" ? (dir / "out" / "o.png").string() : arg);
    const auto r = runFx(args, {(dir / "stdout").string(), "", (dir / "stdin").string()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(fileBytes(dir / "stdout"), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefusalTest,
    ::testing::Values(
        StreamRefusal{"EmptyInput",
                      {"apply", "threshold", "-", "-o", "-", "--output-format", "png"},
                      "",
                      1,
                      "fx: error: '-': standard input is empty"},
        StreamRefusal{"NotAnImage",
                      {"apply", "threshold", "-", "-o", "OUT"},
                      "just text\n",
                      1,
                      "fx: error: '-': not an image file"},
        StreamRefusal{"TruncatedInput",
                      {"apply", "threshold", "-", "-o", "-"},
                      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
                      1,
                      "fx: error: '-': damaged or truncated image"},
        StreamRefusal{"BadSettingsFirst",
                      {"apply", "threshold", "-", "-o", "-", "--level", "101"},
                      "",
                      2,
                      "fx: usage: --level: '101' is outside 0..100"},
        StreamRefusal{"UnknownOutputFormat",
                      {"apply", "threshold", "IN", "-o", "-", "--output-format", "xyz"},
                      "",
                      2,
                      "--output-format 'xyz': no such format"},
        StreamRefusal{"QualityForAPngStream",
                      {"apply", "threshold", "IN", "-o", "-", "--output-format", "png", "--quality", "80"},
                      "",
                      2,
                      "fx: usage: --quality applies to JPEG, WebP, HEIF and AVIF outputs, not to '-'"},
        StreamRefusal{"QualityForTheInputsPngFormat",
                      {"apply", "threshold", "IN", "-o", "-", "--quality", "80"},
                      "",
                      2,
                      "fx: usage: --quality applies to JPEG, WebP, HEIF and AVIF outputs, not to '-'"},
        StreamRefusal{"StandardInputInABatch",
                      {"apply", "threshold", "IN", "-", "--out-dir", "out"},
                      "",
                      2,
                      "'-' (standard input) is one image"},
        StreamRefusal{
            "StandardInputTwice", {"apply", "threshold", "-", "-o", "OUT", "--files-from", "-"}, "", 2, "'-' twice"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fxtest
