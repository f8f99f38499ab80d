// Threshold's _FXPROCESS through the real plug-in: the thresholds set on its
// panel as a person would, the maps built by the run itself, the pixels read
// back from the host. The expected values are literals: the cut-off is 3 at
// 1 %, 128 at 50 %, 252 at 99 % and 255 at 100 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "effects/threshold/threshold_ids.h"
#include "host/core/effect_session.h"
#include "host/tslrun/panel_api.h"

namespace fx::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Thresholds = std::array<int, 3>;

constexpr std::array kSliders{IDC_SLIDER_RED_CYAN, IDC_SLIDER_GREEN_MAGENTA, IDC_SLIDER_BLUE_YELLOW};

Image imageOf(PixelFormat format, int width, const Bytes& bytes)
{
    Image image(width, static_cast<int>(bytes.size()) / (width * bytesPerPixel(format)), format);
    std::copy(bytes.begin(), bytes.end(), image.bytes().begin());
    return image;
}

class ThresholdProcessTest : public ::testing::Test {
protected:
    // The panel over `source`, the whole image as the region.
    void open(Image source) { session = std::make_unique<EffectSession>(THRESHOLD_PLUGIN_PATH, std::move(source)); }
    void TearDown() override { session.reset(); }

    void drag(int row, int value)
    {
        ASSERT_TRUE(tsl::dragSlider(GetDlgItem(session->panel(), kSliders[static_cast<std::size_t>(row)]),
                                    static_cast<int16_t>(value)));
    }
    // Equal thresholds with one drag, the sliders locked as they start;
    // different ones unlocked, one drag each.
    void setThresholds(Thresholds thresholds)
    {
        if (thresholds[0] == thresholds[1] && thresholds[1] == thresholds[2]) {
            if (thresholds[0] != 0) drag(1, thresholds[0]);
            return;
        }
        ASSERT_TRUE(tsl::clickButton(GetDlgItem(session->panel(), IDC_UNLOCK)));
        for (int row = 0; row < 3; ++row) drag(row, thresholds[static_cast<std::size_t>(row)]);
    }
    Bytes result() const
    {
        const auto bytes = session->images().result().bytes();
        return {bytes.begin(), bytes.end()};
    }

    std::unique_ptr<EffectSession> session;
};

struct ProcessCase {
    const char* name;
    PixelFormat format;
    Thresholds thresholds;
    Bytes source;  // one row
    Bytes want;
};

void PrintTo(const ProcessCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThresholdProcessCases : public ThresholdProcessTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ThresholdProcessCases, MapsEveryChannelThroughItsThreshold)
{
    const auto& c = GetParam();
    const int width = static_cast<int>(c.source.size()) / bytesPerPixel(c.format);
    open(imageOf(c.format, width, c.source));
    setThresholds(c.thresholds);
    EXPECT_EQ(session->process(), 1);
    EXPECT_EQ(result(), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThresholdProcessCases,
    ::testing::Values(
        ProcessCase{"RgbDefaultsLeaveItUnchanged",
                    PixelFormat::Rgb,
                    {0, 0, 0},
                    {200, 100, 50, 0, 255, 3},
                    {200, 100, 50, 0, 255, 3}},
        ProcessCase{
            "RgbAtHalf", PixelFormat::Rgb, {50, 50, 50}, {200, 100, 50, 128, 127, 255}, {255, 0, 0, 255, 0, 255}},
        ProcessCase{"RgbOnlyTheFirstChannel", PixelFormat::Rgb, {50, 0, 0}, {200, 100, 50}, {255, 100, 50}},
        ProcessCase{"RgbAtOnePercent", PixelFormat::Rgb, {1, 1, 1}, {3, 2, 0, 255, 4, 1}, {255, 0, 0, 255, 255, 0}},
        ProcessCase{
            "RgbAt99Percent", PixelFormat::Rgb, {99, 99, 99}, {252, 251, 255, 0, 253, 250}, {255, 0, 255, 0, 255, 0}},
        ProcessCase{"RgbEachChannelItsOwnThreshold",
                    PixelFormat::Rgb,
                    {1, 50, 99},
                    {3, 128, 252, 2, 127, 251, 252, 3, 128},
                    {255, 255, 255, 0, 0, 0, 255, 0, 0}},
        ProcessCase{"RgbAtFull", PixelFormat::Rgb, {100, 100, 100}, {255, 254, 0}, {255, 0, 0}},
        ProcessCase{"GreyDefaultsLeaveItUnchanged", PixelFormat::Grey, {0, 0, 0}, {7, 200}, {7, 200}},
        ProcessCase{"GreyAtHalf", PixelFormat::Grey, {50, 50, 50}, {128, 127, 0, 255}, {255, 0, 0, 255}},
        ProcessCase{"GreyAtOnePercent", PixelFormat::Grey, {1, 1, 1}, {3, 2}, {255, 0}},
        ProcessCase{"GreyAt99Percent", PixelFormat::Grey, {99, 99, 99}, {252, 251}, {255, 0}},
        // Little-endian words: bits 0-4, 5-9, 10-14; compared on the expanded values.
        ProcessCase{"Rgb555DefaultsDropOnlyBit15", PixelFormat::Rgb555, {0, 0, 0}, {0x34, 0x92}, {0x34, 0x12}},
        ProcessCase{"Rgb555FullFieldsStayOnAtFull", PixelFormat::Rgb555, {100, 100, 100}, {0xFF, 0x7F}, {0xFF, 0x7F}},
        ProcessCase{"Rgb555ThirtyGoesOffAtFull", PixelFormat::Rgb555, {100, 100, 100}, {0x1E, 0x7C}, {0x00, 0x7C}},
        ProcessCase{
            "Rgb555AtHalf", PixelFormat::Rgb555, {50, 50, 50}, {0xF0, 0xFD}, {0x1F, 0x7C}},  // 16, 15, 31, bit 15
        ProcessCase{"Rgb555AtOnePercent", PixelFormat::Rgb555, {1, 1, 1}, {0x20, 0x00}, {0xE0, 0x03}}),  // 0, 1, 0
    [](const auto& info) { return info.param.name; });

// A slider moved while the run goes on does not reach it; the next run
// builds its maps from the settings as they then are.
TEST_F(ThresholdProcessTest, EachRunUsesTheSettingsAtItsStart)
{
    const Bytes rows{200, 100, 50, 128, 127, 3, 0, 255, 130};
    open(imageOf(PixelFormat::Rgb, 1, rows));
    setThresholds({50, 50, 50});
    // Progress is called before each row: drag at the second.
    const auto moveASlider = [&](int done, int) {
        if (done == 1) drag(0, 0);
        return false;
    };
    EXPECT_EQ(session->process(moveASlider), 1);
    EXPECT_EQ(tsl::sliderState(GetDlgItem(session->panel(), IDC_SLIDER_RED_CYAN))->position, 0);
    EXPECT_EQ(result(), (Bytes{255, 0, 0, 255, 0, 0, 0, 255, 255}));

    EXPECT_EQ(session->process(), 1);
    EXPECT_EQ(result(), rows);
}

}  // namespace
}  // namespace fx::testing
