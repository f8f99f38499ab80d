// fx apply's read limits end to end: the pixel and memory limits, raised or
// lowered by option or environment; and a small file that claims a large
// picture fails without fx touching the memory such a picture would take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/other_tools.h"
#include "tests/host/cli/png_chunks.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the runs of one case.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (!value.empty()) ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

struct LimitCase {
    const char* name;
    std::vector<std::string> options;
    std::string pixelsVariable;  // FX_LIMIT_PIXELS, when given
    std::string memoryVariable;  // FX_LIMIT_MEMORY, when given
    int exitCode;
    std::string said;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyLimitTest : public testing::TestWithParam<LimitCase> {};

// The input: 40 x 30, 1200 pixels, RGB: its read needs 1200 * 3 for fx's
// buffer and 1200 * 3 for the decoded file, 7200 bytes.
TEST_P(ApplyLimitTest, TheLimitsHoldAndMoveAsTold)
{
    const LimitCase& c = GetParam();
    const TempFolder dir;
    writeImage(dir / "in.png", pattern(40, 30, 3));
    const ScopedVariable pixels("FX_LIMIT_PIXELS", c.pixelsVariable);
    const ScopedVariable memory("FX_LIMIT_MEMORY", c.memoryVariable);
    std::vector<std::string> args{"apply", "threshold", dir / "in.png", "-o", dir / "out.png", "--seed", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runFx(args);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
        EXPECT_EQ(readImage(dir / "out.png").data, pattern(40, 30, 3).data);
        return;
    }
    EXPECT_TRUE(r.err.starts_with(c.exitCode == 2 ? "fx: usage: " : "fx: error: ")) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyLimitTest,
    testing::Values(
        LimitCase{"WithinTheDefaults", {}, "", "", 0, ""},
        LimitCase{"PixelsAtTheLimit", {"--limit-pixels", "1200"}, "", "", 0, ""},
        LimitCase{"PixelsOverTheLimit",
                  {"--limit-pixels", "1199"},
                  "",
                  "",
                  1,
                  "40 x 30 is 1200 pixels, more than the limit of 1199 (--limit-pixels or FX_LIMIT_PIXELS raises it)"},
        LimitCase{"PixelsInKibi", {"--limit-pixels", "1K"}, "", "", 1, "more than the limit of 1024"},
        LimitCase{"PixelsFromTheEnvironment", {}, "1100", "", 1, "more than the limit of 1100"},
        LimitCase{"OptionOverTheEnvironment", {"--limit-pixels", "2k"}, "1100", "", 0, ""},
        LimitCase{"MemoryAtTheLimit", {"--limit-memory", "7200"}, "", "", 0, ""},
        LimitCase{"MemoryOverTheLimit",
                  {"--limit-memory", "7199"},
                  "",
                  "",
                  1,
                  "(--limit-memory or FX_LIMIT_MEMORY raises it)"},
        LimitCase{"MemoryFromTheEnvironment", {}, "", "4K", 1, "more than the limit of 4 KiB"},
        LimitCase{"MemoryRaisedByTheEnvironment", {"--limit-pixels", "1M"}, "", "3G", 0, ""},
        LimitCase{"PixelsZero", {"--limit-pixels", "0"}, "", "", 2, "--limit-pixels '0': expected a whole number"},
        LimitCase{"PixelsNotANumber", {"--limit-pixels", "lots"}, "", "", 2, "--limit-pixels 'lots'"},
        LimitCase{"PixelsUnknownUnit", {"--limit-pixels", "5T"}, "", "", 2, "K, M or G"},
        LimitCase{"MemoryNegative", {"--limit-memory", "-1"}, "", "", 2, "--limit-memory '-1'"},
        LimitCase{"EnvironmentNotANumber", {}, "many", "", 2, "FX_LIMIT_PIXELS 'many': expected a whole number"},
        LimitCase{"EnvironmentMemoryNotANumber", {}, "", "2GB", 2, "FX_LIMIT_MEMORY '2GB'"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- small files that claim large pictures ----

// A PNG whose header claims `side` x `side` pixels, with the start of one
// row as image data: a zlib stream of one stored block, cut short.
std::string claimingPng(std::uint32_t side, int colourType, int interlace)
{
    std::string header;
    putBigEndian(header, side);
    putBigEndian(header, side);
    header += std::string{8, static_cast<char>(colourType), 0, 0, static_cast<char>(interlace)};
    std::string data{'\x78', '\x01', '\x00', '\x00', '\x10', '\xFF', '\xEF'};  // a stored block of 4096 bytes
    data += std::string(1, '\0') + std::string(30, '\x80');
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
           pngChunk("IEND", "");
}

std::uint32_t bigEndian16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8 |
           static_cast<unsigned char>(bytes[at + 1]);
}

// A 64 x 64 JPEG (4:2:0) written by libvips, its frame header made to
// claim `side` x `side` pixels: the first `kept` bytes of its scan data,
// then `zeros` zero bytes (data that decodes without complaint), then an
// end marker if `ended`.
std::function<std::string(const TempFolder&)> claimingJpeg(bool progressive, std::uint32_t side, std::size_t kept,
                                                           std::size_t zeros, bool ended)
{
    return [=](const TempFolder& d) {
        const fs::path written = d / "written.jpg";
        writeImage(written.string() + (progressive ? "[interlace]" : ""), pattern(64, 64, 3));
        std::string bytes = fileBytes(written);
        fs::remove(written);
        std::size_t at = 2;
        for (;;) {
            const auto marker = static_cast<unsigned char>(bytes[at + 1]);
            const std::uint32_t length = bigEndian16(bytes, at + 2);
            if (marker == 0xC0 || marker == 0xC2) {
                const std::string size{static_cast<char>(side >> 8), static_cast<char>(side & 0xFF)};
                bytes.replace(at + 5, 2, size);
                bytes.replace(at + 7, 2, size);
            }
            at += 2 + length;
            if (marker == 0xDA) break;
        }
        // The written scan data runs to the end marker that closes the file.
        const std::size_t scan = std::min(kept, bytes.size() - 2 - at);
        return bytes.substr(0, at + scan) + std::string(zeros, '\0') + (ended ? "\xFF\xD9" : "");
    };
}

struct ClaimCase {
    const char* name;
    std::string file;
    std::function<std::string(const TempFolder&)> bytes;
    std::string said;
};

std::function<std::string(const TempFolder&)> fixed(std::string bytes)
{
    return [bytes](const TempFolder&) { return bytes; };
}

void PrintTo(const ClaimCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyClaimTest : public testing::TestWithParam<ClaimCase> {};

// 16000 x 16000 is within the pixel limit; its buffers alone would take
// 768 MB (RGB) or 1 GB (with alpha). Refused from its size before decoding,
// or failing at the first missing row, fx stays near what a run on a tiny
// picture takes (a sanitizer build adds its own hundred MB or so); before,
// it reached 784 MB to 1 GB, and a JPEG whose scan ended early was read as
// a grey picture in 1.5 GB.
TEST_P(ApplyClaimTest, FailsWithoutTouchingTheMemoryItClaims)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator writes all the memory it hands out";
#endif
    const ClaimCase& c = GetParam();
    const TempFolder dir;
    writeImage(dir / "tiny.png", pattern(4, 4, 3));
    long tinyKiB = 0;
    ASSERT_EQ(runMeasured({FX_BINARY, "apply", "threshold", dir / "tiny.png", "-o", dir / "tiny-out.png"}, tinyKiB), 0);
    writeBytes(dir / c.file, c.bytes(dir));
    long peakKiB = 0;
    const int exitCode =
        runMeasured({FX_BINARY, "apply", "threshold", dir / c.file, "-o", dir / "out.png", "--seed", "1"}, peakKiB);
    EXPECT_EQ(exitCode, 1);
    const RunResult r = runFx({"apply", "threshold", dir / c.file, "-o", dir / "out.png", "--seed", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("fx: error: '" + (dir / c.file).string() + "': damaged or truncated image")) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    EXPECT_LT(peakKiB, tinyKiB + 200 * 1024)
        << "peak resident set " << peakKiB << " KiB, " << tinyKiB << " KiB for a tiny picture";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{c.file, "tiny-out.png", "tiny.png"}));
}

const std::string kScanTooShort =
    "its scan data for 16000 x 16000 pixels needs at least 750000 bytes, more than the file holds";

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyClaimTest,
    testing::Values(
        ClaimCase{"Png", "in.png", fixed(claimingPng(16000, 2, 0)), ""},
        ClaimCase{"PngWithAlpha", "in.png", fixed(claimingPng(16000, 6, 0)), ""},
        ClaimCase{"InterlacedPng", "in.png", fixed(claimingPng(16000, 2, 1)), ""},
        ClaimCase{"TextPpm", "in.ppm", fixed("P3\n16000 16000\n255\n1 2 3 4 5 6\n"), ""},
        ClaimCase{"BinaryPpm", "in.ppm", fixed("P6\n16000 16000\n255\n" + std::string(600, 'x')), ""},
        ClaimCase{"CutBaselineJpeg", "in.jpg", claimingJpeg(false, 16000, 100, 0, false), kScanTooShort},
        ClaimCase{"CutProgressiveJpeg", "in.jpg", claimingJpeg(true, 16000, 100, 0, false), kScanTooShort},
        // Ended where it should go on: the decoder would make up the rest, grey.
        ClaimCase{"BaselineJpegEndedEarly", "in.jpg", claimingJpeg(false, 16000, 100, 0, true), kScanTooShort},
        ClaimCase{"ProgressiveJpegEndedEarly", "in.jpg", claimingJpeg(true, 16000, 100, 0, true), kScanTooShort},
        ClaimCase{"JpegWithoutScanData", "in.jpg", claimingJpeg(false, 16000, 0, 0, true), kScanTooShort},
        // Long enough for its size, but cut: decoded whole, it is walked to its end first.
        ClaimCase{"ProgressiveJpegCutAfterEnoughData", "in.jpg", claimingJpeg(true, 16000, 100000, 800000, false),
                  "(it ends inside its scan data, with no end marker)"},
        // Long enough for its size, but its data ends after a few rows.
        ClaimCase{"BaselineJpegEndsAfterAFewRows", "in.jpg", claimingJpeg(false, 16000, 100000, 800000, true),
                  "(Corrupt JPEG data: premature end of data segment)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- decoders that hold the whole picture ----

void putLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A run-length coded 8-bit BMP that claims `width` x `height` (top down
// when `height` is negative) and ends at once: its loader decodes the
// whole picture before it tells the size.
std::string claimingBmp(std::int32_t width, std::int32_t height)
{
    std::string info;
    putLittleEndian(info, 40, 4);
    putLittleEndian(info, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(info, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(info, 1, 2);   // planes
    putLittleEndian(info, 8, 2);   // bits a pixel
    putLittleEndian(info, 1, 4);   // run-length coded, 8 bits
    putLittleEndian(info, 2, 4);   // the coded data's size
    info += std::string(8, '\0');  // resolution
    putLittleEndian(info, 1, 4);   // palette entries
    putLittleEndian(info, 0, 4);
    const std::string palette{'\x0A', '\x14', '\x1E', '\0'};
    const std::string data{'\0', '\1'};  // end of the picture
    std::string file = "BM";
    putLittleEndian(file, static_cast<std::uint32_t>(14 + info.size() + palette.size() + data.size()), 4);
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, static_cast<std::uint32_t>(14 + info.size() + palette.size()), 4);
    return file + info + palette + data;
}

// A GIF whose screen and one frame are `side` x `side`, its pixel data only
// a clear code and the end code.
std::string claimingGif(std::uint16_t side)
{
    std::string file = "GIF89a";
    putLittleEndian(file, side, 2);
    putLittleEndian(file, side, 2);
    file += std::string{'\x80', '\0', '\0'} + std::string{'\0', '\0', '\0', '\xFF', '\xFF', '\xFF'};
    file += '\x2C' + std::string(4, '\0');
    putLittleEndian(file, side, 2);
    putLittleEndian(file, side, 2);
    return file + std::string{'\0', '\2', '\1', '\x2C', '\0', '\x3B'};
}

// A lossless WebP whose header claims `side` x `side`, followed by a few
// bytes of data.
std::string claimingWebp(std::uint32_t side)
{
    std::string payload{'\x2F'};
    putLittleEndian(payload, (side - 1) | (side - 1) << 14, 4);
    payload += std::string(15, '\0');
    std::string file = "RIFF";
    putLittleEndian(file, static_cast<std::uint32_t>(4 + 8 + payload.size()), 4);
    file += "WEBPVP8L";
    putLittleEndian(file, static_cast<std::uint32_t>(payload.size()), 4);
    return file + payload;
}

struct HeldCase {
    const char* name;
    std::string file;
    std::function<std::string(const TempFolder&)> bytes;
    std::vector<std::string> options;
    std::string said;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyDecoderMemoryTest : public testing::TestWithParam<HeldCase> {};

// What a format's decoder holds for the whole picture counts against the
// memory limit, and a BMP's size is held against the limits before its
// loader decodes it (these files hold no pixels: decoded, they would be
// refused as damaged instead). 16000 x 16000 RGB: fx's buffer and the
// decoded source are 6 bytes a pixel, 1465 MiB, within the default limit;
// the decoder's own buffers take it over.
TEST_P(ApplyDecoderMemoryTest, CountsTheDecodersBuffersBeforeDecoding)
{
    const HeldCase& c = GetParam();
    const TempFolder dir;
    writeBytes(dir / c.file, c.bytes(dir));
    std::vector<std::string> args{"apply", "threshold", dir / c.file, "-o", dir / "out.png", "--seed", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runFx(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("fx: error: '" + (dir / c.file).string() + "': ")) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.file});
}

const std::string kOverDefault = " MiB of memory, more than the limit of 2048 MiB";

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyDecoderMemoryTest,
    testing::Values(
        // 10 bytes a pixel of the loader's cache (colours and palette index)
        // and a row buffer of 16256 bytes.
        HeldCase{"RleBmp", "in.bmp", fixed(claimingBmp(16000, 16000)), {}, "it needs about 4155" + kOverDefault},
        HeldCase{
            "TopDownRleBmp", "in.bmp", fixed(claimingBmp(16000, -16000)), {}, "it needs about 4155" + kOverDefault},
        HeldCase{"RleBmpOverThePixelLimit",
                 "in.bmp",
                 fixed(claimingBmp(16000, 16000)),
                 {"--limit-pixels", "1M", "--limit-memory", "100M"},
                 "16000 x 16000 is 256000000 pixels, more than the limit of 1048576"},
        HeldCase{"RleBmpOverALowMemoryLimit",
                 "in.bmp",
                 fixed(claimingBmp(2000, 2000)),
                 {"--limit-memory", "50M"},
                 "it needs about 66 MiB of memory, more than the limit of 50 MiB"},
        HeldCase{"BmpTooWide", "in.bmp", fixed(claimingBmp(40000, 1)), {}, "40000 x 1 pixels is too large"},
        // Coefficients of 6000000 blocks (4:2:0), 128 bytes each.
        HeldCase{"ProgressiveJpeg",
                 "in.jpg",
                 claimingJpeg(true, 16000, 100000, 800000, true),
                 {},
                 "it needs about 2198" + kOverDefault},
        // An RGBA canvas of the screen.
        HeldCase{"Gif", "in.gif", fixed(claimingGif(16000)), {}, "it needs about 2442" + kOverDefault},
        // An RGBA decode buffer.
        HeldCase{"LosslessWebp", "in.webp", fixed(claimingWebp(16383)), {}, "it needs about 2560" + kOverDefault}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fxtest
