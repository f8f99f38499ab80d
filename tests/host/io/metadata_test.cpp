/*
 * Checks that an ICC profile is accepted when the colour space in its header suits the channel
 * count, on zeroed buffers with just that field filled in.
 */
#include "host/io/metadata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace fx::io {
namespace {

std::vector<std::uint8_t> profileWithSpace(const char* space, std::size_t size = 128)
{
    std::vector<std::uint8_t> profile(size, 0);
    // The header keeps this four-letter signature in bytes 16 to 19.
    if (size >= 20) std::memcpy(profile.data() + 16, space, 4);
    return profile;
}

TEST(IccProfileFits, MatchesTheDataColourSpaceToTheChannels)
{
    EXPECT_TRUE(iccProfileFits(profileWithSpace("RGB "), 3));
    EXPECT_FALSE(iccProfileFits(profileWithSpace("RGB "), 1));
    EXPECT_TRUE(iccProfileFits(profileWithSpace("GRAY"), 1));
    EXPECT_FALSE(iccProfileFits(profileWithSpace("GRAY"), 3));
    EXPECT_FALSE(iccProfileFits(profileWithSpace("CMYK"), 3));
    EXPECT_FALSE(iccProfileFits(profileWithSpace("Lab "), 3));
}

TEST(IccProfileFits, RefusesWhatIsShorterThanAHeader)
{
    EXPECT_FALSE(iccProfileFits({}, 3));
    // One byte short of the 128-byte header, with a matching signature, so length alone decides.
    EXPECT_FALSE(iccProfileFits(profileWithSpace("RGB ", 127), 3));
}

}  // namespace
}  // namespace fx::io
