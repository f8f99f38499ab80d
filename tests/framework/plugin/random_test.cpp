// The plug-ins' generator gives the portable reference sequence, and seeding
// from the clock uses the clock's low 16 bits.
#include <gtest/gtest.h>

#include <vector>

#include "framework/util/random.h"
#include "platform/win16/host_api.h"

namespace {

std::vector<int> draw(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(FxRand());
    return out;
}

TEST(Random, SeedOneGivesTheReferenceSequence)
{
    FxSrand(1);
    EXPECT_EQ(draw(10), (std::vector<int>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}));
}

TEST(Random, SeedingFromTheClockUsesItsLow16Bits)
{
    win16::fixClock(0x7ABC1234);
    SeedRandomFromTime();
    win16::fixClock(std::nullopt);
    EXPECT_EQ(lSeedTime, 0x7ABC1234);
    EXPECT_EQ(draw(3), (std::vector<int>{19915, 19390, 6099}));  // the sequence of seed 0x1234
}

}  // namespace
