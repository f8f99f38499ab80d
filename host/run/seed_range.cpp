/*
 * Spreads a fresh random device's output evenly over 0..kMostSeed, both ends included.
 */
#include "host/run/seed_range.h"

#include <random>

namespace fx::run {

std::int32_t drawSeed()
{
    std::random_device random;
    return std::uniform_int_distribution<std::int32_t>(0, kMostSeed)(random);
}

}  // namespace fx::run
