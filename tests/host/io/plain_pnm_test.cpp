/*
 * Feeds small PNM texts to readPlainPnm and checks either the decoded 8-bit samples or a phrase of
 * the error. One table drives a single parameterized test: a row with an empty refusal must read,
 * the other rows must throw Error. The size is passed in beside the stream, so a row can also hold
 * a size that the header contradicts.
 */
#include "host/io/plain_pnm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/io/error.h"

namespace fx::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PlainCase {
    const char* name;
    std::string text;
    // Handed to the reader, not only compared afterwards: OtherSize passes 3 by 1 for a header of
    // 2 by 1 and expects to be told that the header changed.
    int width, height;
    Bytes expected;       // when it reads
    std::string refused;  // else in the error's text
};

// The expected samples worked out by hand: v of maximum M is
// (v * 255 + M / 2) / M, so 10 of 100 is 26, 512 of 1023 is 128.
const PlainCase kCases[] = {
    {"PbmSpaced", "P1\n4 2\n0 1 1 0\n1 0 0 1\n", 4, 2, {255, 0, 0, 255, 0, 255, 255, 0}, {}},
    {"PbmPacked", "P1\n4 2\n0110\n1001", 4, 2, {255, 0, 0, 255, 0, 255, 255, 0}, {}},
    {"PbmComments", "P1 # c\n4 2 # size\n01# in the raster\n10 0\n1 1 0", 4, 2, {255, 0, 0, 255, 255, 0, 0, 255}, {}},
    {"Pgm255", "P2\n3 1\n255\n0 127 255\n", 3, 1, {0, 127, 255}, {}},
    {"Pgm100", "P2\n4 1\n100\n10 50 100 99\n", 4, 1, {26, 128, 255, 252}, {}},
    {"Pgm1023", "P2\n2 2\n1023\n0 1023 512 4", 2, 2, {0, 255, 128, 1}, {}},
    {"Pgm65535", "P2\n4 1\n65535\n0 128 32896 65535\n", 4, 1, {0, 0, 128, 255}, {}},
    // Above the maximum is clipped, as other readers do.
    {"PgmAboveMaximum", "P2\n2 1\n100\n200 99999999999\n", 2, 1, {255, 255}, {}},
    {"Ppm", "P3\n2 1\n255\n1 2 3\t4 5 6\n", 2, 1, {1, 2, 3, 4, 5, 6}, {}},
    {"TrailingTextIgnored", "P2\n1 1\n255\n7\nP2 more", 1, 1, {7}, {}},

    {"CutAfterHeader", "P3\n2 2\n255\n", 2, 2, {}, "the file ends after 0 of 12 values"},
    {"HalfTheValues", "P2\n4 2\n255\n1 2 3 4\n", 4, 2, {}, "the file ends after 4 of 8 values"},
    {"TooFewValues", "P3\n2 1\n255\n1 2 3 4 5", 2, 1, {}, "the file ends after 5 of 6 values"},
    {"NotANumber", "P2\n3 1\n255\n1 x 3\n", 3, 1, {}, "value 2 of 3 is not a number"},
    {"NumberRunsIntoText", "P2\n3 1\n255\n1 2x 3\n", 3, 1, {}, "value 2 of 3 is not a number"},
    {"NegativeValue", "P2\n2 1\n255\n1 -2\n", 2, 1, {}, "value 2 of 2 is not a number"},
    {"PbmOtherDigit", "P1\n3 1\n0 2 1\n", 3, 1, {}, "value 2 of 3 is not 0 or 1"},
    {"PbmCut", "P1\n3 2\n0 1 1\n", 3, 2, {}, "the file ends after 3 of 6 values"},
    {"MaximumZero", "P2\n1 1\n0\n0\n", 1, 1, {}, "maximum value 0 is outside 1..65535"},
    {"MaximumTooLarge", "P2\n1 1\n65536\n0\n", 1, 1, {}, "maximum value 65536 is outside 1..65535"},
    {"NoMaximum", "P2\n1 1\n", 1, 1, {}, "gives no maximum value"},
    {"OtherSize", "P2\n2 1\n255\n1 2\n", 3, 1, {}, "header changed"},
    {"Binary", "P5\n1 1\n255\nx", 1, 1, {}, "not a plain PNM"},
};

// GoogleTest finds this through the namespace of PlainCase and prints the name where it would
// otherwise dump the object's bytes.
void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainPnmTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainPnmTest, ReadsOrSaysWhatIsWrong)
{
    const PlainCase& c = GetParam();
    std::istringstream in(c.text);
    try {
        const PlainPnm image = readPlainPnm(in, c.width, c.height);
        EXPECT_TRUE(c.refused.empty()) << "read, though expected: " << c.refused;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // The second character of the magic picks the count: P3 has three samples a pixel, P1 and
        // P2 one.
        EXPECT_EQ(image.bands, c.text[1] == '3' ? 3 : 1);
        // PBM turns over on the way: its 0 is white and becomes 255, its 1 is black and becomes 0.
        EXPECT_EQ(image.samples, c.expected);
    } catch (const Error& e) {
        ASSERT_FALSE(c.refused.empty()) << "refused: " << e.what();
        // A part is enough, so the reader may put other words around the phrase.
        EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and free of
// spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Cases, PlainPnmTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fx::io
