/*
 * Checks the row mapping in its three pixel formats, and a whole run of the effect, against
 * results computed here. The Ref functions restate the threshold rule without the maps; a list of
 * literal cases tests them and the effect alike, and later tests use them for rows holding every
 * value. The mapping depends on global maps, so BuildThresholdMaps or ComposeThresholdMaps has to
 * come before MapRow. One test uses maps that are no thresholds, and the last drives _FXPROCESS
 * through a fake host.
 */
#include "effects/threshold/threshold_map_row.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/threshold/channel_map.h"
#include "effects/threshold/threshold_settings.h"
#include "framework/plugin/exports.h"

// The panel is not under test here; the activation code links against the
// effect's dialog procedure.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace {

typedef std::vector<BYTE> Bytes;

// The cut-off of each threshold the tests use, worked out by hand: the value
// from which a channel switches on.
int CutOff(int nThreshold)
{
    // These match 255 * percent / 100 rounded to the nearest whole: 2.55 gives 3, 94.35 gives 94,
    // 127.5 gives 128. A test with a new threshold needs its value added here.
    switch (nThreshold) {
    case 1: return 3;
    case 37: return 94;
    case 50: return 128;
    case 99: return 252;
    case 100: return 255;
    }
    ADD_FAILURE() << "no cut-off written down for " << nThreshold;
    return 0;
}

// The expected result, from the rule alone: a channel at threshold 0 is kept;
// otherwise it becomes 255 from the cut-off on, else 0.
BYTE RefChannel(BYTE c, int nThreshold)
{
    if (nThreshold == 0) return c;
    return c >= CutOff(nThreshold) ? 255 : 0;
}

BYTE RefExpand(int v)
{
    // A full 31 becomes 255 and not 248, so that it still reaches the cut-off 255 at threshold
    // 100; 30 becomes 240 and does not. Dividing by 8 later gives back 31 and 30, so the expansion
    // loses nothing.
    return (BYTE)(v == 31 ? 255 : v * 8);
}

Bytes RefMapRow(const Bytes& abSource, int nBpp, const int anThreshold[3])
{
    Bytes ab;
    if (nBpp == 3) {
        for (size_t i = 0; i < abSource.size(); ++i) ab.push_back(RefChannel(abSource[i], anThreshold[i % 3]));
    } else if (nBpp == 1) {
        for (BYTE c : abSource) {
            int o0 = RefChannel(c, anThreshold[0]), o1 = RefChannel(c, anThreshold[1]),
                o2 = RefChannel(c, anThreshold[2]);
            // The result is the mean of the largest and smallest output, not of all three: for
            // grey 200 at 50, 100, 100 the outputs are 255, 0, 0 and the result is 255 / 2,
            // truncated to 127.
            int nMax = std::max({o0, o1, o2}), nMin = std::min({o0, o1, o2});
            ab.push_back((BYTE)((nMax + nMin) / 2));
        }
    } else {
        for (size_t i = 0; i + 1 < abSource.size(); i += 2) {
            int w = abSource[i] | (abSource[i + 1] << 8);
            int o[3];
            // Field k sits at bits 5k to 5k + 4. For the word 0x7C1E at threshold 100 the fields
            // are 30, 0 and 31; only the last stays on, giving 0x7C00. Bit 15 is never copied.
            for (int k = 0; k < 3; ++k) o[k] = RefChannel(RefExpand((w >> (5 * k)) & 31), anThreshold[k]) / 8;
            int wOut = o[0] | (o[1] << 5) | (o[2] << 10);
            ab.push_back((BYTE)wOut);
            ab.push_back((BYTE)(wOut >> 8));
        }
    }
    return ab;
}

void SetThresholds(const int anThreshold[3])
{
    nThresholdRedCyan = (INT)anThreshold[0];
    nThresholdGreenMagenta = (INT)anThreshold[1];
    nThresholdBlueYellow = (INT)anThreshold[2];
}

Bytes MapRow(const Bytes& abSource, int nBpp)
{
    INT n = (INT)(abSource.size() / (nBpp == 1 || nBpp == 3 ? nBpp : 2));
    // Four extra bytes behind the row catch a write past its end; they are cut off again before
    // the row is returned.
    Bytes abDest(abSource.size() + 4, 0xEE);
    const BYTE abBackground[3] = {1, 2, 3};
    EXPECT_EQ(ThresholdMapRow(7, 9, n, abSource.data(), abDest.data(), (INT)nBpp, abBackground), 1);
    for (size_t i = abSource.size(); i < abDest.size(); ++i) EXPECT_EQ(abDest[i], 0xEE) << "written past the row";
    abDest.resize(abSource.size());
    return abDest;
}

struct PixelCase {
    const char* pszWhat;
    int nBpp;
    int anThreshold[3];
    Bytes abSource;
    Bytes abWant;
};

TEST(ThresholdMapRow, PixelCases)
{
    const PixelCase aCases[] = {
        {"24-bit at 50", 3, {50, 50, 50}, {200, 100, 50}, {255, 0, 0}},
        {"24-bit only the first at 50", 3, {50, 0, 0}, {200, 100, 50}, {255, 100, 50}},
        {"24-bit at 100", 3, {100, 100, 100}, {255, 254, 0}, {255, 0, 0}},
        {"grey 128 at 50", 1, {50, 50, 50}, {128}, {255}},
        {"grey 127 at 50", 1, {50, 50, 50}, {127}, {0}},
        {"grey mean of 255, 0, 0", 1, {50, 100, 100}, {200}, {127}},
        {"grey mean of 200, 0, 200", 1, {0, 100, 0}, {200}, {100}},
        {"15-bit 31s stay at 100", 2, {100, 100, 100}, {0xFF, 0x7F}, {0xFF, 0x7F}},
        {"15-bit 30 goes off at 100", 2, {100, 100, 100}, {0x1E, 0x7C}, {0x00, 0x7C}},  // fields 30, 0, 31
        {"15-bit bit 15 dropped at 0", 2, {0, 0, 0}, {0x34, 0x92}, {0x34, 0x12}},
        {"15-bit bit 15 dropped at 50", 2, {50, 50, 50}, {0xFF, 0xFF}, {0xFF, 0x7F}},
        {"any other size is 15-bit", 4, {0, 0, 0}, {0xFF, 0xFF}, {0xFF, 0x7F}},
        {"no pixels", 3, {50, 50, 50}, {}, {}},
    };
    for (const PixelCase& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        BuildThresholdMaps((INT)c.anThreshold[0], (INT)c.anThreshold[1], (INT)c.anThreshold[2]);
        EXPECT_EQ(MapRow(c.abSource, c.nBpp), c.abWant);
        EXPECT_EQ(RefMapRow(c.abSource, c.nBpp == 4 ? 2 : c.nBpp, c.anThreshold), c.abWant);
    }
}

// Rows holding every channel value, in each format, against the rule.
TEST(ThresholdMapRow, EveryValueInEveryFormat)
{
    Bytes abRgb, abGrey, ab555;
    for (int v = 0; v < 256; ++v) {
        // Each of the three channels runs through all 256 values, in a different order, so a
        // mix-up of channels shows.
        abRgb.insert(abRgb.end(), {(BYTE)v, (BYTE)(255 - v), (BYTE)(v ^ 0x5A)});
        abGrey.push_back((BYTE)v);
    }
    for (int v = 0; v < 32 * 2; ++v) {
        // Each field takes all 32 values, the third because 7 and 32 have no common factor. The
        // upper half of the loop repeats them with bit 15 set, which is v & 32 moved up by ten.
        int w = (v & 31) | ((31 - (v & 31)) << 5) | (((v * 7) & 31) << 10) | ((v & 32) << 10);
        ab555.insert(ab555.end(), {(BYTE)w, (BYTE)(w >> 8)});
    }
    const int aanThresholds[][3] = {{0, 0, 0}, {50, 50, 50}, {1, 99, 37}, {100, 0, 50}, {100, 100, 100}};
    for (const auto& anThreshold : aanThresholds) {
        SCOPED_TRACE(::testing::Message() << anThreshold[0] << "," << anThreshold[1] << "," << anThreshold[2]);
        BuildThresholdMaps((INT)anThreshold[0], (INT)anThreshold[1], (INT)anThreshold[2]);
        EXPECT_EQ(MapRow(abRgb, 3), RefMapRow(abRgb, 3, anThreshold));
        EXPECT_EQ(MapRow(abGrey, 1), RefMapRow(abGrey, 1, anThreshold));
        EXPECT_EQ(MapRow(ab555, 2), RefMapRow(ab555, 2, anThreshold));
    }
    // At the defaults every value survives, every 5-bit field included.
    const int anDefaults[3] = {0, 0, 0};
    BuildThresholdMaps((INT)anDefaults[0], (INT)anDefaults[1], (INT)anDefaults[2]);
    EXPECT_EQ(MapRow(abRgb, 3), abRgb);
    EXPECT_EQ(MapRow(abGrey, 1), abGrey);
    Bytes ab555Clear = ab555;
    for (size_t i = 1; i < ab555Clear.size(); i += 2) ab555Clear[i] &= 0x7F;
    EXPECT_EQ(MapRow(ab555, 2), ab555Clear);
}

// The composed tables against the two lookups of the rule, for maps that are
// no thresholds: a negative master map (applied to complemented values) and
// channel curves with contrast, an offset and posterization.
TEST(ThresholdMapRow, ComposesTheMasterAndChannelMaps)
{
    // Earlier tests leave their thresholds in the global maps, so start from identity tables.
    ResetAllChannelMaps();
    mapMaster.fNegative = 1;
    mapMaster.nContrast = 30;
    BuildChannelMap(&mapMaster);
    ChannelMap* lpMap = SelectChannelMap(MAP_ID_RED, 0);
    lpMap->nOffset = 20;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_GREEN, 0);
    lpMap->nLevels = 5;
    BuildChannelMap(lpMap);
    lpMap = SelectChannelMap(MAP_ID_BLUE, 0);
    lpMap->nContrast = -40;
    lpMap->nThreshold = 30;
    BuildChannelMap(lpMap);
    ComposeThresholdMaps();

    const BYTE* alpab[3] = {mapRedCyan.abTable, mapGreenMagenta.abTable, mapBlueYellow.abTable};
    // The master table works on complemented values. With a plain negative, c = 200 reads entry
    // 55, which holds 200, and 255 - 200 = 55 then goes through the channel's own table.
    auto mapped = [&](int k, BYTE c) { return alpab[k][255 - mapMaster.abTable[255 - c]]; };
    Bytes abRgb, abWantRgb, abGrey, abWantGrey, ab555, abWant555;
    for (int v = 0; v < 256; ++v) {
        const BYTE c[3] = {(BYTE)v, (BYTE)(255 - v), (BYTE)(v * 7)};
        for (int k = 0; k < 3; ++k) {
            abRgb.push_back(c[k]);
            abWantRgb.push_back(mapped(k, c[k]));
        }
        abGrey.push_back((BYTE)v);
        BYTE o[3] = {mapped(0, (BYTE)v), mapped(1, (BYTE)v), mapped(2, (BYTE)v)};
        abWantGrey.push_back((BYTE)((std::max({o[0], o[1], o[2]}) + std::min({o[0], o[1], o[2]})) >> 1));
    }
    for (int w = 0; w < 65536; w += 7) {
        ab555.insert(ab555.end(), {(BYTE)w, (BYTE)(w >> 8)});
        int wOut = 0;
        for (int k = 0; k < 3; ++k) wOut |= (mapped(k, RefExpand((w >> (5 * k)) & 31)) >> 3) << (5 * k);
        abWant555.insert(abWant555.end(), {(BYTE)wOut, (BYTE)(wOut >> 8)});
    }
    EXPECT_EQ(MapRow(abRgb, 3), abWantRgb);
    EXPECT_EQ(MapRow(abGrey, 1), abWantGrey);
    EXPECT_EQ(MapRow(ab555, 2), abWant555);
}

// A small host: a 3 x 2 image, read and stored through the services.
struct FakeHost {
    Bytes abSource, abResult;
    DWORD dwSelected = 0;
    int nRow = 0;
    int nStored = 0;
    int nWidth = 3;
    int nBpp = 3;
};
// Global because the service callbacks have no parameter through which the host object could be
// passed.
FakeHost host;
enum : DWORD { SOURCE_IMAGE = 0x100, RESULT_IMAGE = 0x200, HOST_SELECTION = 0x77 };

// Returning 0 lets the run go on. If the run read the changed setting, the first channel would be
// kept, and 200 would stay 200 instead of becoming 255.
INT HostProgress(INT, INT, INT)
{
    // A panel change while the run goes on must not reach it.
    nThresholdRedCyan = 0;
    return 0;
}
DWORD HostSelectImage(DWORD dw)
{
    DWORD dwWas = host.dwSelected;
    host.dwSelected = dw;
    return dwWas;
}
BYTE* HostGetPixels(INT, INT x, INT y, INT)
{
    // No pixels unless the source is selected, so a run that skips or misorders the selection
    // cannot pass; HostPutRow does the same for the result.
    if (host.dwSelected != SOURCE_IMAGE) return nullptr;
    return host.abSource.data() + ((size_t)y * host.nWidth + x) * host.nBpp;
}
INT HostPutRow(INT x, INT y, INT n, const BYTE* lp, INT)
{
    if (host.dwSelected != RESULT_IMAGE) return 0;
    for (size_t i = 0; i < (size_t)n * host.nBpp; ++i)
        host.abResult[((size_t)y * host.nWidth + x) * host.nBpp + i] = lp[i];
    ++host.nStored;
    return 1;
}

TEST(ThresholdProcess, MapsTheRegionWithTheSettingsAtTheStart)
{
    host = FakeHost();
    host.abSource = {200, 100, 50, 128, 127, 255, 0, 1, 2, 10, 20, 30, 130, 130, 130, 255, 255, 255};
    host.abResult.assign(host.abSource.size(), 0xEE);
    host.dwSelected = HOST_SELECTION;
    Bytes abRowBuffer(9, 0);

    FxContext ctx = {};
    ctx.lpfnProgress = HostProgress;
    ctx.lpfnSelectImage = HostSelectImage;
    ctx.lpfnGetPixels = HostGetPixels;
    ctx.lpfnPutRow = HostPutRow;
    ctx.dwSourceImage = SOURCE_IMAGE;
    ctx.dwResultImage = RESULT_IMAGE;
    ctx.nBytesPerPixel = 3;
    ctx.lpRowBuffer = abRowBuffer.data();
    // The corners are inclusive: columns 0 to 2 and rows 0 to 1 cover the whole 3 x 2 image, in
    // two rows of nine bytes, the size of the row buffer.
    ctx.rcRegion = {0, 0, 2, 1};
    lpActiveContext = &ctx;

    const int anThreshold[3] = {50, 0, 100};
    SetThresholds(anThreshold);
    EXPECT_EQ(_FXPROCESS(&ctx), 1);
    EXPECT_EQ(host.nStored, 2);
    EXPECT_EQ(host.dwSelected, (DWORD)HOST_SELECTION);
    // The result was filled with 0xEE, a value the expected pixels do not hold, so a byte left
    // unwritten shows as a difference.
    EXPECT_EQ(host.abResult, RefMapRow(host.abSource, 3, anThreshold));
    // ctx is local to this test, so the global pointer must not outlive it.
    lpActiveContext = nullptr;
}

}  // namespace
