// 16.16 fixed-point arithmetic. Signs are taken apart and the work done on
// the magnitudes in unsigned 32-bit arithmetic, so every wrap is on purpose
// and defined.
#include "framework/util/fixed_point.h"

// round(sin(k degrees) * 65536) for k = 0..180; 1.0 does not fit, so entry 90
// holds 65535 and the lookup reads it as 65536.
static const WORD awSineTable[181] = {
    0,     1144,  2287,  3430,  4572,  5712,  6850,  7987,  9121,  10252, 11380, 12505, 13626, 14742, 15855, 16962,
    18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697, 28729, 29753, 30767, 31772, 32768, 33754,
    34729, 35693, 36647, 37590, 38521, 39441, 40348, 41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930,
    48703, 49461, 50203, 50931, 51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393,
    58903, 59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856, 64104, 64332,
    64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65535, 65526, 65496, 65446, 65376, 65287,
    65177, 65048, 64898, 64729, 64540, 64332, 64104, 63856, 63589, 63303, 62997, 62672, 62328, 61966, 61584, 61183,
    60764, 60326, 59870, 59396, 58903, 58393, 57865, 57319, 56756, 56175, 55578, 54963, 54332, 53684, 53020, 52339,
    51643, 50931, 50203, 49461, 48703, 47930, 47143, 46341, 45525, 44695, 43852, 42995, 42126, 41243, 40348, 39441,
    38521, 37590, 36647, 35693, 34729, 33754, 32768, 31772, 30767, 29753, 28729, 27697, 26656, 25607, 24550, 23486,
    22415, 21336, 20252, 19161, 18064, 16962, 15855, 14742, 13626, 12505, 11380, 10252, 9121,  7987,  6850,  5712,
    4572,  3430,  2287,  1144,  0,
};

// k * k for k = 0..255.
static const WORD awSquares[256] = {
    0,     1,     4,     9,     16,    25,    36,    49,    64,    81,    100,   121,   144,   169,   196,   225,
    256,   289,   324,   361,   400,   441,   484,   529,   576,   625,   676,   729,   784,   841,   900,   961,
    1024,  1089,  1156,  1225,  1296,  1369,  1444,  1521,  1600,  1681,  1764,  1849,  1936,  2025,  2116,  2209,
    2304,  2401,  2500,  2601,  2704,  2809,  2916,  3025,  3136,  3249,  3364,  3481,  3600,  3721,  3844,  3969,
    4096,  4225,  4356,  4489,  4624,  4761,  4900,  5041,  5184,  5329,  5476,  5625,  5776,  5929,  6084,  6241,
    6400,  6561,  6724,  6889,  7056,  7225,  7396,  7569,  7744,  7921,  8100,  8281,  8464,  8649,  8836,  9025,
    9216,  9409,  9604,  9801,  10000, 10201, 10404, 10609, 10816, 11025, 11236, 11449, 11664, 11881, 12100, 12321,
    12544, 12769, 12996, 13225, 13456, 13689, 13924, 14161, 14400, 14641, 14884, 15129, 15376, 15625, 15876, 16129,
    16384, 16641, 16900, 17161, 17424, 17689, 17956, 18225, 18496, 18769, 19044, 19321, 19600, 19881, 20164, 20449,
    20736, 21025, 21316, 21609, 21904, 22201, 22500, 22801, 23104, 23409, 23716, 24025, 24336, 24649, 24964, 25281,
    25600, 25921, 26244, 26569, 26896, 27225, 27556, 27889, 28224, 28561, 28900, 29241, 29584, 29929, 30276, 30625,
    30976, 31329, 31684, 32041, 32400, 32761, 33124, 33489, 33856, 34225, 34596, 34969, 35344, 35721, 36100, 36481,
    36864, 37249, 37636, 38025, 38416, 38809, 39204, 39601, 40000, 40401, 40804, 41209, 41616, 42025, 42436, 42849,
    43264, 43681, 44100, 44521, 44944, 45369, 45796, 46225, 46656, 47089, 47524, 47961, 48400, 48841, 49284, 49729,
    50176, 50625, 51076, 51529, 51984, 52441, 52900, 53361, 53824, 54289, 54756, 55225, 55696, 56169, 56644, 57121,
    57600, 58081, 58564, 59049, 59536, 60025, 60516, 61009, 61504, 62001, 62500, 63001, 63504, 64009, 64516, 65025,
};

static DWORD Magnitude(LONG l)
{
    return l < 0 ? 0u - (DWORD)l : (DWORD)l;
}

static LONG ApplySign(DWORD dwMagnitude, BOOL fNegative)
{
    return (LONG)(fNegative ? 0u - dwMagnitude : dwMagnitude);
}

INT Clamp(INT nValue, INT nLow, INT nHigh)
{
    if (nValue < nLow) return nLow;
    if (nValue > nHigh) return nHigh;
    return nValue;
}

LONG FixedRatio(LONG a, LONG b)
{
    BOOL fNegative = (a < 0) != (b < 0);
    DWORD dwA = Magnitude(a);
    DWORD dwB = Magnitude(b);
    while (dwA > 65535u) {
        dwA = (dwA + 1) / 2;
        dwB = (dwB + 1) / 2;
    }
    if (dwB == 0) return 0;
    return ApplySign((dwA << 16) / dwB, fNegative);
}

LONG FixedDivide(LONG a, LONG b)
{
    BOOL fNegative = (a < 0) != (b < 0);
    DWORD dwA = Magnitude(a);
    DWORD dwB = Magnitude(b);
    if (dwB == 0) return 0;
    INT nShifts = 0;
    while (nShifts < 16 && (dwA & 0x80000000u) == 0) {
        dwA <<= 1;
        ++nShifts;
    }
    DWORD dwQuotient = (dwA / dwB) << (16 - nShifts);
    return ApplySign(dwQuotient, fNegative);
}

static LONG MultiplyMagnitudes(LONG a, LONG b, DWORD dwRound)
{
    BOOL fNegative = (a < 0) != (b < 0);
    DWORD dwA = Magnitude(a);
    DWORD dwB = Magnitude(b);
    DWORD ah = dwA >> 16, al = dwA & 0xFFFFu;
    DWORD bh = dwB >> 16, bl = dwB & 0xFFFFu;
    // al * bl is at most 0xFFFE0001, so adding the half cannot wrap.
    DWORD dwResult = (al * bl + dwRound) >> 16;
    if (ah != 0) dwResult += ah * dwB;
    if (bh != 0) dwResult += bh * al;
    return ApplySign(dwResult, fNegative);
}

LONG FixedMultiply(LONG a, LONG b)
{
    return MultiplyMagnitudes(a, b, 0x8000u);
}

LONG FixedMultiplyTrunc(LONG a, LONG b)
{
    return MultiplyMagnitudes(a, b, 0);
}

LONG FitSizeKeepAspect(INT* lpnWidth, INT* lpnHeight, INT nContentWidth, INT nContentHeight)
{
    LONG lScaleX = FixedRatio(*lpnWidth, nContentWidth);
    LONG lScaleY = FixedRatio(*lpnHeight, nContentHeight);
    LONG lScale = lScaleX < lScaleY ? lScaleX : lScaleY;
    *lpnHeight = (INT)FixedMultiply(nContentHeight, lScale);
    *lpnWidth = (INT)FixedMultiply(nContentWidth, lScale);
    return lScale;
}

void FillRamp(BYTE* lpBytes, INT x0, INT y0, INT x1, INT y1)
{
    LONG lStep = FixedRatio((INT)(y1 - y0), (INT)(x1 - x0));
    // Unsigned, so that y0 = 32767 plus one half wraps instead of overflowing.
    DWORD dwValue = ((DWORD)(LONG)y0 << 16) + 0x8000u;
    // A native-width counter, so that x1 = 32767 ends the loop.
    for (int x = x0; x <= x1; ++x) {
        lpBytes[x] = (BYTE)(dwValue >> 16);
        dwValue += (DWORD)lStep;
    }
}

static LONG SineOfDegrees(int nAngle)
{
    if (nAngle < 180) {
        WORD w = awSineTable[nAngle];
        return w == 65535 ? FIXED_ONE : (LONG)w;
    }
    WORD w = awSineTable[nAngle - 180];
    return w == 65535 ? -FIXED_ONE : -(LONG)w;
}

void SinCosDegrees(INT nAngle, LONG* lplSin, LONG* lplCos)
{
    int nNormal = nAngle;
    while (nNormal < 0) nNormal += 360;
    while (nNormal > 360) nNormal -= 360;
    *lplSin = SineOfDegrees(nNormal);
    int nCosAngle = nNormal + 90;
    if (nCosAngle > 360) nCosAngle -= 360;
    *lplCos = SineOfDegrees(nCosAngle);
}

WORD SquareRoot(DWORD dwValue)
{
    // Reduced, these give a root of 128 shifted by 9, which would wrap to 0:
    // the largest 16-bit value stands in for it.
    if (dwValue >= 0xFF000000u) return 0xFFFF;
    INT nShifts = 0;
    while (dwValue > 65279u) {
        dwValue >>= 2;
        ++nShifts;
    }
    // dwValue + mid stays below 65536 thanks to the bound above.
    WORD wLow = 0, wHigh = 256;
    WORD wMid = (wLow + wHigh) / 2;
    while (wMid != wLow) {
        if (dwValue + wMid > awSquares[wMid])
            wLow = wMid;
        else
            wHigh = wMid;
        wMid = (wLow + wHigh) / 2;
    }
    return (WORD)(wLow << nShifts);
}
