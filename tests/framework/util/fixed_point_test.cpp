/*
 * Checks integer helpers for 16.16 fixed-point numbers, where 0x10000 is 1.0, along with clamping,
 * square roots, aspect fitting and byte ramps. Tables pin down single figures, mostly at rounding,
 * sign and range edges, while sweeps compare square roots, sines and cosines with the
 * floating-point library. A further test checks products by their signs alone, without stating
 * their values. The tests share no state, so they can run in any order.
 */
#include "framework/util/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The result is already computed when a row is built, so all calls in the table run before the
// first comparison. LONG holds both the signed products and the root 65535 unchanged.
struct FixedCase {
    const char* pszWhat;
    LONG lActual;
    LONG lExpected;
};

// Clamp tests the low bound first: with low 20 and high 10, 15 gives 20 and 25 gives 10.
// FixedDivide(65536, 3) loses its lowest bit: 2^31 / 3 is 0x2AAAAAAA, doubled to 0x55555554, while
// the exact quotient would end in 5.
TEST(FixedPoint, ArithmeticCases)
{
    // FixedMultiply rounds halves away from zero, so 1.5 units become 2 and -1.5 become -2;
    // FixedMultiplyTrunc gives 1 and -1. SquareRoot rounds to nearest up to 65279. Larger values
    // are divided by 4 until they fit and the root is doubled each time: 70000 becomes 17500,
    // whose root 132 gives 264, although the true root is nearer 265.
    const FixedCase aCases[] = {
        {"Clamp below", Clamp(5, 10, 20), 10},
        {"Clamp above", Clamp(25, 10, 20), 20},
        {"Clamp inside", Clamp(15, 10, 20), 15},
        {"Clamp low > high, between", Clamp(15, 20, 10), 20},
        {"Clamp low > high, below low", Clamp(5, 20, 10), 20},
        {"Clamp low > high, above both", Clamp(25, 20, 10), 10},
        {"FixedRatio 1/3", FixedRatio(1, 3), 21845},
        {"FixedRatio -1/2", FixedRatio(-1, 2), -32768},
        {"FixedRatio 1/-3", FixedRatio(1, -3), -21845},
        {"FixedRatio -1/-2", FixedRatio(-1, -2), 32768},
        {"FixedRatio by 0", FixedRatio(7, 0), 0},
        {"FixedRatio large a halved", FixedRatio(100000, 200000), 32768},
        {"FixedRatio 255/10", FixedRatio(255, 10), 25 * 65536 + 32768},
        {"FixedDivide 1/3", FixedDivide(1, 3), 21845},
        {"FixedDivide by 0", FixedDivide(123456, 0), 0},
        {"FixedDivide 65536/3, 15 shifts", FixedDivide(65536, 3), 0x55555554},
        {"FixedDivide -65536/3", FixedDivide(-65536, 3), -0x55555554},
        {"FixedDivide 7/2", FixedDivide(7, 2), 7 * 32768},
        {"FixedMultiply 1.5 * 1.5", FixedMultiply(0x00018000, 0x00018000), 0x00024000},
        {"FixedMultiply -1.5 * 1.5", FixedMultiply(-0x00018000, 0x00018000), -0x00024000},
        {"FixedMultiply 2.0 * 3.0", FixedMultiply(0x00020000, 0x00030000), 0x00060000},
        {"FixedMultiply 3 * 0.5 rounds up", FixedMultiply(3, 0x8000), 2},
        {"FixedMultiply -3 * 0.5", FixedMultiply(-3, 0x8000), -2},
        {"FixedMultiply 3 * -0.5", FixedMultiply(3, -0x8000), -2},
        {"FixedMultiply -3 * -0.5", FixedMultiply(-3, -0x8000), 2},
        {"FixedMultiply 1 * 25.5", FixedMultiply(1, 25 * 65536 + 32768), 26},
        {"FixedMultiply 5 * 0.25 rounds down", FixedMultiply(5, 0x4000), 1},
        {"FixedMultiplyTrunc 3 * 0.5", FixedMultiplyTrunc(3, 0x8000), 1},
        {"FixedMultiplyTrunc -3 * 0.5", FixedMultiplyTrunc(-3, 0x8000), -1},
        {"FixedMultiplyTrunc 1.5 * 1.5", FixedMultiplyTrunc(0x00018000, 0x00018000), 0x00024000},
        {"SquareRoot 0", SquareRoot(0), 0},
        {"SquareRoot 1", SquareRoot(1), 1},
        {"SquareRoot 2", SquareRoot(2), 1},
        {"SquareRoot 3", SquareRoot(3), 2},
        {"SquareRoot 65279", SquareRoot(65279), 255},
        {"SquareRoot 65280, reduced once", SquareRoot(65280), 256},
        {"SquareRoot 1000000", SquareRoot(1000000), 1000},
        {"SquareRoot 70000", SquareRoot(70000), 264},
        {"SquareRoot just below range end", SquareRoot(0xFEFFFFFFu), 65280},
        {"SquareRoot out of range saturates", SquareRoot(0xFF000000u), 65535},
        {"SquareRoot max saturates", SquareRoot(0xFFFFFFFFu), 65535},
    };
    for (const FixedCase& c : aCases) EXPECT_EQ(c.lActual, c.lExpected) << c.pszWhat;
}

// Adding half and shifting right arithmetically would break this symmetry: -1.5 units would become
// -1 while 1.5 become 2.
TEST(FixedPoint, MultiplyIsSymmetricAboutZero)
{
    const LONG alValues[] = {0, 1, 3, 7, 0x8000, 0x18000, 0x12345, 0x7FFF, 100000, 0x00FF8001};
    for (LONG a : alValues)
        for (LONG b : alValues) {
            LONG lPos = FixedMultiply(a, b);
            EXPECT_EQ(FixedMultiply(-a, b), -lPos) << a << " " << b;
            EXPECT_EQ(FixedMultiply(a, -b), -lPos) << a << " " << b;
            EXPECT_EQ(FixedMultiply(-a, -b), lPos) << a << " " << b;
            EXPECT_EQ(FixedMultiplyTrunc(-a, b), -FixedMultiplyTrunc(a, b)) << a << " " << b;
        }
}

// 65279 is the last value whose root is taken directly. The next, 65280, is reduced to 16320 and
// gives 2 * 128 = 256, where rounding the true root would give 255, so the sweep must end here.
TEST(FixedPoint, SquareRootRoundsForEveryUnreducedValue)
{
    for (DWORD v = 0; v <= 65279; ++v) ASSERT_EQ(SquareRoot(v), (WORD)std::lround(std::sqrt((double)v))) << v;
}

TEST(FixedPoint, SinCosMatchesRoundedSineEverywhere)
{
    const double dPi = 3.14159265358979323846;
    for (INT nAngle = -720; nAngle <= 720; ++nAngle) {
        // Sines and cosines stay within -65536 to 65536, so an output left unwritten cannot match.
        LONG lSin = 0x7EEEEEEE, lCos = 0x7EEEEEEE;
        SinCosDegrees(nAngle, &lSin, &lCos);
        double dRad = nAngle * dPi / 180.0;
        ASSERT_EQ(lSin, std::lround(std::sin(dRad) * 65536.0)) << nAngle;
        ASSERT_EQ(lCos, std::lround(std::cos(dRad) * 65536.0)) << nAngle;
    }
}

TEST(FixedPoint, SinCosNamedAngles)
{
    // 0xFFFF0000 as a LONG is -65536, that is -1.0. The angle -32768 is 91 full turns backwards
    // and 8 degrees more, and it has no positive counterpart in 16 bits.
    struct {
        INT nAngle;
        LONG lSin, lCos;
    } aCases[] = {
        {-90, (LONG)0xFFFF0000, 0}, {360, 0, 0x00010000}, {450, 0x00010000, 0},
        {90, 0x00010000, 0},        {1, 1144, 65526},     {2, 2287, 65496},
        {45, 46341, 46341},         {270, -65536, 0},     {-32768, -9121, 64898},  // normalises to 352: -sin 8, sin 82
    };
    for (const auto& c : aCases) {
        LONG lSin = 0, lCos = 0;
        SinCosDegrees(c.nAngle, &lSin, &lCos);
        EXPECT_EQ(lSin, c.lSin) << c.nAngle;
        EXPECT_EQ(lCos, c.lCos) << c.nAngle;
    }
}

TEST(FixedPoint, FitSizeKeepAspect)
{
    // The smaller of the two box-to-content ratios wins, and it may enlarge: a 90 by 60 box around
    // 30 by 30 allows 3 and 2, so the scale is 2.0 and the size 60 by 60.
    struct {
        INT nBoxW, nBoxH, nContentW, nContentH;
        LONG lScale;
        INT nWantW, nWantH;
    } aCases[] = {
        {100, 100, 200, 100, 0x8000, 100, 50},
        {100, 100, 100, 200, 0x8000, 50, 100},
        {300, 100, 100, 100, 0x10000, 100, 100},
        {90, 60, 30, 30, 0x20000, 60, 60},
    };
    for (const auto& c : aCases) {
        // The box size goes in through these variables and the fitted size comes back in them, so
        // each case needs its own copies.
        INT w = c.nBoxW, h = c.nBoxH;
        EXPECT_EQ(FitSizeKeepAspect(&w, &h, c.nContentW, c.nContentH), c.lScale);
        EXPECT_EQ(w, c.nWantW);
        EXPECT_EQ(h, c.nWantH);
    }
}

TEST(FixedPoint, FillRamp)
{
    // Both ends are included, and a single column takes y0, so 3,7 to 3,200 writes 7. Half is
    // added before the fraction is dropped: the ramp 0, 0.5, 1 becomes 0, 1, 1. Values past 255
    // wrap, 256 to 0.
    struct {
        INT x0, y0, x1, y1;
        std::vector<BYTE> abWant;  // bytes 0..7 of a buffer that starts as 0xEE
    } aCases[] = {
        {0, 0, 4, 8, {0, 2, 4, 6, 8, 0xEE, 0xEE, 0xEE}},
        {0, 10, 2, 10, {10, 10, 10, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {1, 8, 5, 0, {0xEE, 8, 6, 4, 2, 0, 0xEE, 0xEE}},
        {3, 7, 3, 200, {0xEE, 0xEE, 0xEE, 7, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0, 0, 2, 1, {0, 1, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},           // 0.5, 1.0, 1.5
        {5, 0, 4, 9, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},  // x1 < x0
        {0, 254, 3, 257, {254, 255, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE}},      // low 8 bits
    };
    for (const auto& c : aCases) {
        std::vector<BYTE> ab(8, 0xEE);
        FillRamp(ab.data(), c.x0, c.y0, c.x1, c.y1);
        // Comparing all eight bytes also catches a write to either side of the ramp.
        EXPECT_EQ(ab, c.abWant) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

}  // namespace
