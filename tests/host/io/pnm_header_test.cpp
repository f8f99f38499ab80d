/*
 * Reads PNM and PFM headers from memory and checks the fields, the offset of the first pixel byte
 * and the position in which the stream is left, or the text of the refusal. Further tests write a
 * header back as comment-free text and read that again, derive the pixel byte count from the
 * fields alone, and tell the formats by their first bytes.
 */
#include "host/io/pnm_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "host/io/error.h"

namespace fx::io {
namespace {

// A refused row leaves the numbers at 0, for they are compared only after a successful read.
struct HeaderCase {
    const char* name;
    std::string text;
    // When it reads: the size, the maximum, where the pixels begin, whether
    // a comment stood in it.
    std::uint32_t width, height, maxValue;
    // Counted from the start of the text, comments included. A binary header ends after one white
    // space, so "P5 3 2 65535 " gives 13; a plain one ends right after its last number, so "P2 2 1
    // 100" gives 10 and the blank stays unread.
    std::uint64_t dataOffset;
    bool hasComment;
    std::string refused;  // else in the error's text
};

// Bitmaps and float images state no maximum and are expected to report 1. Sizes end at 2147483647,
// and 4294967297 must be refused rather than wrap to 1 in 32 bits. An oversized maximum is held at
// 65536 while it is read, which is why 4294967296 is reported as 65536.
const HeaderCase kHeaders[] = {
    {"Binary", "P6\n3 2\n255\nxxxxxxxxxxxxxxxxxx", 3, 2, 255, 11, false, {}},
    {"OnOneLine", "P5 3 2 65535 xx", 3, 2, 65535, 13, false, {}},
    {"CommentsInARow", "P6\n#a\n#b\n4 4\n255\nxyz", 4, 4, 255, 17, true, {}},
    {"CommentsEverywhere", "P5 # a comment\n# another\n 12\t#w\n7#h\n#m\n255\nx", 12, 7, 255, 43, true, {}},
    // The single white space after the maximum may be a comment's line end.
    {"CommentAfterMaximum", "P5\n1 1\n255#c\nx", 1, 1, 255, 13, true, {}},
    {"CarriageReturn", "P5\r\n1 1\r\n255\r\nx", 1, 1, 255, 13, false, {}},
    // The byte after the single white space is a pixel, even a blank one.
    {"PixelThatIsABlank", "P5\n1 1\n255\n\n", 1, 1, 255, 11, false, {}},
    {"Bitmap", "P4\n#c\n9 2\n\xff\x80", 9, 2, 1, 10, true, {}},
    {"Plain", "P2 2 1 100 1 2", 2, 1, 100, 10, false, {}},
    {"FloatScale", "PF\n2 2\n-1.0\nxxxx", 2, 2, 1, 12, false, {}},
    {"LargestSide", "P6\n2147483647 1\n255\n", 2147483647, 1, 255, 20, false, {}},
    {"SmallestMaximum", "P5\n1 1\n1\nx", 1, 1, 1, 9, false, {}},

    {"NoSize", "P1\n", 0, 0, 0, 0, false, "gives no size"},
    {"ZeroWidth", "P2\n0 5\n255\n", 0, 0, 0, 0, false, "gives no size"},
    {"ZeroHeight", "P6\n5 000\n255\n", 0, 0, 0, 0, false, "gives no size"},
    {"NotANumber", "P3\nx 5\n", 0, 0, 0, 0, false, "gives no size"},
    {"NumberRunsIntoText", "P6\n5x 5\n255\n", 0, 0, 0, 0, false, "gives no size"},
    {"WouldWrapToOne", "P6\n4294967297 1\n255\nabc", 0, 0, 0, 0, false, "gives no size"},
    {"TooTall", "P6\n1 99999999999999999999\n255\n", 0, 0, 0, 0, false, "gives no size"},
    {"CommentRunsOn", "P4\n# comment that runs on", 0, 0, 0, 0, false, "gives no size"},
    {"BinaryMaximumZero", "P5\n4 4\n0\nxxxxxxxxxxxxxxxx", 0, 0, 0, 0, false, "maximum value 0 is outside 1..65535"},
    {"BinaryMaximumTooLarge", "P6\n1 1\n65536\nxxxxxx", 0, 0, 0, 0, false, "maximum value 65536 is outside 1..65535"},
    {"PlainMaximumTooLarge", "P3\n1 1\n4294967296\n", 0, 0, 0, 0, false, "maximum value 65536 is outside"},
    {"NoMaximum", "P5\n1 1\n", 0, 0, 0, 0, false, "gives no maximum value"},
    {"NoScale", "Pf\n1 1\n", 0, 0, 0, 0, false, "gives no scale"},
    {"OtherMagic", "P7\nWIDTH 2\n", 0, 0, 0, 0, false, "not a PNM"},
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class PnmHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(PnmHeaderTest, ReadsOrSaysWhatIsWrong)
{
    const HeaderCase& c = GetParam();
    std::istringstream in(c.text);
    try {
        const PnmHeader header = readPnmHeader(in);
        ASSERT_TRUE(c.refused.empty()) << "read, though expected: " << c.refused;
        EXPECT_EQ(header.kind, c.text[1]);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.maxValue, c.maxValue);
        EXPECT_EQ(header.dataOffset, c.dataOffset);
        EXPECT_EQ(header.hasComment, c.hasComment);
        // The stream is left where the pixels begin.
        EXPECT_EQ(static_cast<std::uint64_t>(in.tellg()), c.dataOffset);
    } catch (const Error& e) {
        ASSERT_FALSE(c.refused.empty()) << "refused: " << e.what();
        EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PnmHeaderTest, testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// plainText must keep the fields compared here and lose the comments, over binary and plain kinds,
// with and without a maximum, and with a fractional scale.
TEST(PnmHeader, PlainTextReadsBackAsTheSameHeaderWithoutComments)
{
    for (const std::string text : {"P6\n#a\n#b\n4 4\n255\n", "P4 #x\n 9 #y\n 2\n", "P2 3 1 # m\n 7 ",
                                   "Pf # s\n 5 6 #x\n 1.5\n", "P5\t65535 1 65535 "}) {
        std::istringstream in(text);
        const PnmHeader header = readPnmHeader(in);
        std::istringstream again(header.plainText());
        const PnmHeader reread = readPnmHeader(again);
        EXPECT_FALSE(reread.hasComment) << text;
        EXPECT_EQ(reread.kind, header.kind) << text;
        EXPECT_EQ(reread.width, header.width) << text;
        EXPECT_EQ(reread.height, header.height) << text;
        EXPECT_EQ(reread.maxValue, header.maxValue) << text;
        EXPECT_EQ(reread.scale, header.scale) << text;
        // Past the white space that ends a binary header; a plain one's values follow a blank.
        EXPECT_EQ(reread.dataOffset, header.plainText().size() - (header.binary() ? 0 : 1)) << text;
    }
}

// The texts hold no pixels, so the count comes from the header alone.
TEST(PnmHeader, PixelBytesFollowTheKindAndMaximum)
{
    // A maximum above 255 doubles the sample size: 3 x 2 x 3 samples take 18 bytes at 255 and 36
    // at 256. Bitmap rows are padded to whole bytes, so 9 bits take 2 bytes and two rows 4. Floats
    // take 4 bytes, so PF gives 3 x 2 x 3 x 4 = 72.
    const struct {
        std::string text;
        std::uint64_t bytes;
    } cases[] = {
        {"P6\n3 2\n255\n", 18}, {"P6\n3 2\n256\n", 36}, {"P5\n3 2\n65535\n", 12},
        {"P4\n3 2\n", 2},  // a row of 3 bits takes one byte
        {"P4\n9 2\n", 4},       {"PF\n3 2\n-1\n", 72},  {"Pf\n3 2\n1\n", 24},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(readPnmHeader(in).pixelBytes(), c.bytes) << c.text;
    }
}

TEST(IsPnm, TakesTheKindsItReads)
{
    // The view leaves out the closing zero, so "P" is one byte and "" none, and the check has to
    // look at the length first.
    const auto head = [](std::string_view text) {
        return std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    for (const char* yes : {"P1", "P3\n", "P4", "P6 1 1", "Pf\n", "PF"}) EXPECT_TRUE(isPnm(head(yes))) << yes;
    for (const char* no : {"P", "P7\n", "P0", "PG", "BM", ""}) EXPECT_FALSE(isPnm(head(no))) << no;
    EXPECT_TRUE(isPfm(head("Pf")));
    EXPECT_TRUE(isPfm(head("PF")));
    // isPfm takes the float kinds only, so P6 passes isPnm and fails here.
    EXPECT_FALSE(isPfm(head("P6")));
}

}  // namespace
}  // namespace fx::io
