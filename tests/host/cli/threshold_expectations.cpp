/*
 * Works out, sample by sample, the image a threshold at half should give, and compares it with an
 * image a test has got. The colour is first brought to the processed format, then cut to 0 or 255
 * inside the region, then written with as many bands as that format needs. Pixels outside the
 * region still go through the format conversion, so they can differ from the input too.
 */
#include "tests/host/cli/threshold_expectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace fxtest {
namespace {

// (255 * 50 + 50) / 100, truncated.
constexpr int kCutOffAtHalf = 128;

// Takes 0 to 31. The top value is a special case, as 31 * 8 would give 248 and white would not
// stay white; 30 gives 240.
int expand5(int v)
{
    return v == 31 ? 255 : v * 8;
}

}  // namespace

const char* formatWord(Processed format)
{
    switch (format) {
    case Processed::Auto: return "auto";
    case Processed::Rgb: return "rgb";
    case Processed::Rgb555: return "rgb555";
    case Processed::Grey: return "grey";
    }
    return "auto";
}

Pixels thresholdedAtHalf(const Pixels& in, Processed format, Box region)
{
    const bool alpha = in.bands == 2 || in.bands == 4;
    const int colourBands = in.bands - (alpha ? 1 : 0);
    // Auto must be settled before the band count below is worked out from the format.
    if (format == Processed::Auto) format = colourBands == 1 ? Processed::Grey : Processed::Rgb;
    const int written = format == Processed::Grey ? 1 : 3;
    Pixels out{in.width, in.height, written + (alpha ? 1 : 0), {}};
    out.data.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) *
                    static_cast<std::size_t>(out.bands));
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            std::array<int, 3> c{};
            for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] = in.at(x, y, colourBands == 1 ? 0 : k);
            if (format == Processed::Grey) {
                // Grey is the truncated mean of the smallest and largest channel: 10, 200, 90
                // gives 105.
                const auto [low, high] = std::minmax({c[0], c[1], c[2]});
                c.fill((low + high) / 2);
            } else if (format == Processed::Rgb555) {
                // Drops the low three bits: 130 becomes 16, then 128, which still passes the
                // cut-off.
                for (int& v : c) v = expand5(v >> 3);
            }
            if (region.contains(x, y))
                for (int& v : c) v = v >= kCutOffAtHalf ? 255 : 0;
            for (int b = 0; b < written; ++b)
                out.at(x, y, b) = static_cast<std::uint8_t>(c[static_cast<std::size_t>(b)]);
            if (alpha) out.at(x, y, written) = in.at(x, y, in.bands - 1);
        }
    return out;
}

void expectSamePixels(const Pixels& got, const Pixels& want)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.bands, want.bands);
    // Counts all differing samples but prints five at most, so a wholly wrong image does not flood
    // the log.
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            for (int b = 0; b < want.bands; ++b)
                if (got.at(x, y, b) != want.at(x, y, b) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " band " << b << ": " << int(got.at(x, y, b))
                                  << ", expected " << int(want.at(x, y, b));
    EXPECT_EQ(wrong, 0);
}

}  // namespace fxtest
