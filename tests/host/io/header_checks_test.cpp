#include "host/io/header_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace fx::io {
namespace {

TEST(BmpHasAlpha, OnlyThirtyTwoBitOnesDo)
{
    std::vector<unsigned char> head(54, 0);
    head[0] = 'B';
    head[1] = 'M';
    head[28] = 24;
    EXPECT_FALSE(bmpHasAlpha(head));
    head[28] = 32;
    EXPECT_TRUE(bmpHasAlpha(head));
    head[28] = 8;
    EXPECT_FALSE(bmpHasAlpha(head));
}

}  // namespace
}  // namespace fx::io
