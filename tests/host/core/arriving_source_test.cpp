// A source a decoder fills from the top: which rows have arrived, and a
// reader of a row not yet there waiting for it.
#include "host/core/arriving_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "tests/host/core/probe_fixture.h"

namespace fx {
namespace {

using testing::patternImage;

constexpr int kWidth = 3;
constexpr int kHeight = 8;

struct ArrivedCase {
    const char* name;
    std::optional<int> decoded;  // rows the decoder gave before it stopped; none: a whole image
    bool stopped;
};

void PrintTo(const ArrivedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArrivedTest : public ::testing::TestWithParam<ArrivedCase> {};

TEST_P(ArrivedTest, RowsAreReadyExactlyAsFarAsTheyArrived)
{
    const auto& c = GetParam();
    Image decoding(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    std::optional<ArrivingSource> source;
    if (c.decoded) {
        decoded.advance(*c.decoded);
        if (c.stopped) decoded.stop();
        source.emplace(decoding, decoded);
    } else {
        source.emplace(patternImage(kWidth, kHeight, PixelFormat::Rgb));
    }
    const int arrived = c.decoded.value_or(kHeight);
    for (int y = 0; y < kHeight; ++y) EXPECT_EQ(source->rowReady(y), y < arrived) << y;
    if (arrived > 0) {
        EXPECT_TRUE(source->rowsReady(0, arrived));
    }
    if (arrived < kHeight) {
        EXPECT_FALSE(source->rowsReady(std::max(arrived - 1, 0), 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrivedTest,
                         ::testing::Values(ArrivedCase{"WholeImage", std::nullopt, false},
                                           ArrivedCase{"AllDecoded", kHeight, false},
                                           ArrivedCase{"PartThenStopped", 3, true},
                                           ArrivedCase{"NoneThenStopped", 0, true}),
                         [](const auto& info) { return info.param.name; });

TEST(ArrivingSourceTest, AWholeImageIsKept)
{
    const Image expected = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    const ArrivingSource source(patternImage(kWidth, kHeight, PixelFormat::Rgb));
    EXPECT_TRUE(std::ranges::equal(source.image().bytes(), expected.bytes()));
}

// Rows asked for in any order while the decoder fills the image: each answer
// waits until its row is there and sees what the decoder wrote.
TEST(ArrivingSourceTest, ARowNotYetThereIsWaitedFor)
{
    const Image expected = patternImage(kWidth, kHeight, PixelFormat::Rgb);
    Image image(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    const ArrivingSource source(image, decoded);
    std::thread decoder([&] {
        for (int y = 0; y < kHeight; ++y) {
            std::ranges::copy(expected.row(y), image.row(y).begin());
            decoded.advance(y + 1);
        }
    });
    for (const int y : {6, 0, 7, 3, 3, 1}) {
        SCOPED_TRACE(y);
        ASSERT_TRUE(source.rowReady(y));
        EXPECT_TRUE(std::ranges::equal(source.image().row(y), expected.row(y)));
    }
    decoder.join();
}

TEST(ArrivingSourceTest, AWaitingReaderLearnsWhenTheRowNeverComes)
{
    Image image(kWidth, kHeight, PixelFormat::Rgb);
    RowProgress decoded(kHeight);
    const ArrivingSource source(image, decoded);
    bool ready = true;
    std::thread reader([&] { ready = source.rowReady(5); });
    decoded.advance(2);
    decoded.stop();
    reader.join();
    EXPECT_FALSE(ready);
}

}  // namespace
}  // namespace fx
