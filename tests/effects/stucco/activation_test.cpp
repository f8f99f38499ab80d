// Stucco applied through the real plug-in: the panel's settings reach the
// pass, consecutive passes continue one random sequence, and a fixed clock
// (fx --seed) makes every activation draw the same cracks.
#include <gtest/gtest.h>

#include <memory>

#include "host/core/activation.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

Image blocks(int width, int height)
{
    Image image(width, height, PixelFormat::Rgb);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = image.pixel(x, y);
            p[0] = static_cast<BYTE>(40 + 4 * x);
            p[1] = static_cast<BYTE>((x / 8 + y / 8) % 2 ? 200 : 60);
            p[2] = static_cast<BYTE>(30 + 5 * y);
        }
    return image;
}

class StuccoActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win16::fixClock(4242);
        plugin = std::make_unique<Plugin>(STUCCO_PLUGIN_PATH);
    }
    void TearDown() override
    {
        activation.reset();
        host.reset();
        plugin.reset();
        win16::fixClock(std::nullopt);
    }

    // A fresh host and activation over the whole image.
    void activate(Image image)
    {
        activation.reset();
        host.reset();
        host = std::make_unique<RecordingHost>(std::move(image));
        const Image& source = host->images().source();
        record = host->startRecord(window.hwnd(), Region{0, 0, source.width() - 1, source.height() - 1});
        activation = std::make_unique<Activation>(*plugin, window, record);
        ASSERT_TRUE(activation->started());
    }
    Image pass()
    {
        EXPECT_EQ(activation->process(record), 1);
        return host->images().result();
    }

    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<RecordingHost> host;
    FxContext record{};
    std::unique_ptr<Activation> activation;
};

TEST_F(StuccoActivationTest, PassesDifferWithinAnActivationAndRepeatAcrossActivations)
{
    activate(blocks(64, 48));
    const Image first = pass();
    const Image second = pass();
    EXPECT_NE(first, host->images().source());
    EXPECT_NE(second, first) << "the second pass continues the random sequence";

    activate(blocks(64, 48));
    EXPECT_EQ(pass(), first) << "the panel reseeds from the same clock";

    // A freshly loaded plug-in too.
    activation.reset();
    plugin = std::make_unique<Plugin>(STUCCO_PLUGIN_PATH);
    activate(blocks(64, 48));
    EXPECT_EQ(pass(), first);
}

TEST_F(StuccoActivationTest, TheSpacingSliderSetsTheBandsOfThePass)
{
    // 10 x 10: total 30; one band each way, each advancing the position by S.
    activate(blocks(10, 10));
    ASSERT_TRUE(tsl::dragSlider(GetDlgItem(activation->panel(), 220), 40));
    host->clearCalls();
    pass();
    std::vector<int> positions;
    for (const auto& c : host->calls())
        if (c.kind == ServiceCall::Kind::Progress) positions.push_back(c.a);
    EXPECT_EQ(positions, (std::vector<int>{0, 40, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89}));
}

}  // namespace
}  // namespace fx::testing
