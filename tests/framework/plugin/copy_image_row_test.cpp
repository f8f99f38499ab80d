// CopyImageRow: the pixels of the selected image at the span's start, as many
// as asked in the active record's format, or nothing when the host has none.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "framework/plugin/exports.h"
#include "framework/plugin/row_driver.h"

// The framework's activation code names the effect's dialog procedure; this
// test never opens a panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace {

std::array<BYTE, 64> pixels;
int lastX = -1, lastY = -1;
bool answerNull = false;

BYTE* GetPixels(INT, INT x, INT y, INT)
{
    lastX = x;
    lastY = y;
    return answerNull ? nullptr : pixels.data() + 3 * x;
}

class CopyImageRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i + 1);
        record.lpfnGetPixels = GetPixels;
        record.nBytesPerPixel = 3;
        lpActiveContext = &record;
        answerNull = false;
    }
    void TearDown() override { lpActiveContext = nullptr; }

    FxContext record{};
    std::vector<BYTE> dest = std::vector<BYTE>(16, 0xEE);
};

TEST_F(CopyImageRowTest, CopiesCountTimesTheActiveRecordsBytesPerPixel)
{
    RowSpan span{2, 7, 100, 1};
    EXPECT_EQ(CopyImageRow(&span, dest.data(), 3), 1);
    EXPECT_EQ(lastX, 2);
    EXPECT_EQ(lastY, 7);
    std::vector<BYTE> expected{7, 8, 9, 10, 11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(dest, expected);

    record.nBytesPerPixel = 1;
    std::fill(dest.begin(), dest.end(), BYTE{0xEE});
    EXPECT_EQ(CopyImageRow(&span, dest.data(), 3), 1);
    EXPECT_EQ(dest[2], 9);
    EXPECT_EQ(dest[3], 0xEE);
}

// A destination inside the source's bytes: copied one byte at a time in
// ascending order, so the first pixel repeats.
TEST_F(CopyImageRowTest, AnOverlappingDestinationCopiesByteByByteAscending)
{
    RowSpan span{1, 0, 4, 1};
    EXPECT_EQ(CopyImageRow(&span, pixels.data() + 6, 4), 1);
    const std::vector<BYTE> expected{1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 19};
    EXPECT_EQ(std::vector<BYTE>(pixels.begin(), pixels.begin() + 19), expected);
}

TEST_F(CopyImageRowTest, ZeroPixelsCopyNothingAndSucceed)
{
    RowSpan span{0, 0, 0, 0};
    EXPECT_EQ(CopyImageRow(&span, dest.data(), 0), 1);
    EXPECT_EQ(dest, std::vector<BYTE>(16, 0xEE));
}

TEST_F(CopyImageRowTest, NoPixelsFromTheHostFailsAndLeavesTheBufferAlone)
{
    answerNull = true;
    RowSpan span{1, 1, 1, 1};
    EXPECT_EQ(CopyImageRow(&span, dest.data(), 4), 0);
    EXPECT_EQ(dest, std::vector<BYTE>(16, 0xEE));
}

}  // namespace
