// The Wave panel, through the real plug-in in a host activation, worked as a
// person would (clicks, drags) and read back from its controls and from what
// a run then does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/wave/wave_ids.h"
#include "framework/panel/panel_ids.h"
#include "host/core/activation.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

// One row of 100 pixels, each unlike the others, on two rows: a run shows the
// settings by how far it moves the rows.
Image rampImage()
{
    Image image(100, 2, PixelFormat::Grey);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 100; ++x) *image.pixel(x, y) = static_cast<std::uint8_t>(x + 100 * y);
    return image;
}

class WavePanelTest : public ::testing::Test {
protected:
    void SetUp() override { plugin = std::make_unique<Plugin>(WAVE_PLUGIN_PATH); }
    void TearDown() override
    {
        activation.reset();
        host.reset();
        plugin.reset();
    }
    void open()
    {
        activation.reset();
        host.reset();  // its services' binding slot is free again
        host = std::make_unique<RecordingHost>(rampImage());
        record = host->startRecord(window.hwnd(), Region{0, 0, 99, 1});
        activation = std::make_unique<Activation>(*plugin, window, record);
        ASSERT_TRUE(activation->started());
        panel = activation->panel();
    }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    bool checked(int id) const { return tsl::buttonChecked(item(id)).value_or(false); }
    int position() const { return tsl::sliderState(item(ID_AMPLITUDE))->position; }
    std::string readout() const
    {
        char text[32];
        GetDlgItemText(panel, ID_AMPLITUDE_TEXT, text, sizeof text);
        return text;
    }
    void click(int id) { ASSERT_TRUE(tsl::clickButton(item(id))); }
    void drag(int value) { ASSERT_TRUE(tsl::dragSlider(item(ID_AMPLITUDE), static_cast<int16_t>(value))); }

    // Runs the effect on the ramp and answers which source pixel result
    // pixel (x, y) shows, as (column, row).
    std::pair<int, int> shownAt(int x, int y)
    {
        FxContext process = host->processRecord(window.hwnd(), Region{0, 0, 99, 1});
        EXPECT_EQ(activation->process(process), 1);
        const int v = *host->images().result().pixel(x, y);
        return {v % 100, v / 100};
    }

    void expectChecked(int direction, int shape)
    {
        for (int id : {ID_HORIZONTAL, ID_VERTICAL}) EXPECT_EQ(checked(id), id == direction) << id;
        for (int id : {ID_SMOOTH, ID_SQUARE, ID_TRIANGULAR}) EXPECT_EQ(checked(id), id == shape) << id;
    }

    // The defaults at work: vertical, smooth, amplitude 50 read row 1 six
    // pixels to the right.
    void expectDefaultSettings()
    {
        EXPECT_EQ(shownAt(40, 1), (std::pair{46, 1}));
        EXPECT_EQ(shownAt(40, 0), (std::pair{40, 0}));
    }

    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<RecordingHost> host;
    FxContext record{};
    std::unique_ptr<Activation> activation;
    HWND panel = 0;
};

TEST_F(WavePanelTest, OpensAtTheDefaultsWhateverAnEarlierActivationChose)
{
    open();
    EXPECT_EQ(readout(), "50");
    EXPECT_EQ(position(), 50);
    EXPECT_EQ(tsl::sliderState(item(ID_AMPLITUDE))->low, 1);
    EXPECT_EQ(tsl::sliderState(item(ID_AMPLITUDE))->high, 100);
    expectChecked(ID_VERTICAL, ID_SMOOTH);
    expectDefaultSettings();

    click(ID_HORIZONTAL);
    click(ID_TRIANGULAR);
    drag(80);
    open();  // _FXEND, then a new activation of the same loaded plug-in
    EXPECT_EQ(readout(), "50");
    EXPECT_EQ(position(), 50);
    expectChecked(ID_VERTICAL, ID_SMOOTH);
    expectDefaultSettings();
}

TEST_F(WavePanelTest, ControlsCarryTheirIdsAndPictureButtonsTheirBitmaps)
{
    open();
    std::vector<int> ids;
    for (const tsl::PanelNode& n : tsl::panelTree(panel))
        if (n.hwnd != 0 && n.id != 0 && n.id != 0xFFFF) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<int>{30000, 209, 210, 211, 212, 213, 206, 207}));
    for (int id : {209, 210, 211, 212, 213}) {
        SCOPED_TRACE(id);
        const auto picture = tsl::pictureInfo(item(id));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->bitmapId, id);
        EXPECT_EQ(picture->bitmapWidth, 48);
        EXPECT_EQ(picture->bitmapHeight, 16);
    }
}

TEST_F(WavePanelTest, ClicksCheckOneButtonOfTheirGroup)
{
    open();
    click(ID_HORIZONTAL);
    expectChecked(ID_HORIZONTAL, ID_SMOOTH);
    click(ID_SQUARE);
    expectChecked(ID_HORIZONTAL, ID_SQUARE);
    click(ID_TRIANGULAR);
    expectChecked(ID_HORIZONTAL, ID_TRIANGULAR);
    click(ID_VERTICAL);
    expectChecked(ID_VERTICAL, ID_TRIANGULAR);
    click(ID_SMOOTH);
    expectChecked(ID_VERTICAL, ID_SMOOTH);

    // Horizontal square at 50: column 5 of row 1 reads 25 rows higher, which
    // the two-row image clamps to row 0.
    click(ID_HORIZONTAL);
    click(ID_SQUARE);
    EXPECT_EQ(shownAt(5, 1), (std::pair{5, 0}));
}

TEST_F(WavePanelTest, NotificationsOtherThanAClickChangeNothing)
{
    open();
    for (int id : {ID_HORIZONTAL, ID_VERTICAL, ID_SMOOTH, ID_SQUARE, ID_TRIANGULAR}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(tsl::notifyParent(item(id), 1));
        ASSERT_TRUE(tsl::notifyParent(item(id), 5));
        expectChecked(ID_VERTICAL, ID_SMOOTH);
    }
    // The settings did not move either.
    expectDefaultSettings();
}

TEST_F(WavePanelTest, SliderSetsTheAmplitudeAndTheReadout)
{
    open();
    drag(73);
    EXPECT_EQ(position(), 73);
    EXPECT_EQ(readout(), "73");
    // Square at 73: the first quarter reads half of 73 (36) to the left.
    click(ID_SQUARE);
    EXPECT_EQ(shownAt(50, 0), (std::pair{14, 0}));

    drag(1);
    EXPECT_EQ(readout(), "1");
    EXPECT_EQ(shownAt(50, 0), (std::pair{50, 0}));
    drag(100);
    EXPECT_EQ(readout(), "100");
    EXPECT_EQ(shownAt(60, 0), (std::pair{10, 0}));
}

TEST_F(WavePanelTest, CommandsFromTheReadoutChangeNothing)
{
    open();
    SetDlgItemText(panel, ID_AMPLITUDE_TEXT, "99");
    for (WORD code : {0, 1, 0x0300}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(tsl::notifyParent(item(ID_AMPLITUDE_TEXT), code));
    }
    EXPECT_EQ(readout(), "99");
    EXPECT_EQ(position(), 50);
    expectChecked(ID_VERTICAL, ID_SMOOTH);
    expectDefaultSettings();
}

TEST_F(WavePanelTest, SecondStartLeavesThePanelAsItWas)
{
    open();
    click(ID_HORIZONTAL);
    drag(20);
    FxContext second = record;
    EXPECT_EQ(plugin->start(&second), 0);
    expectChecked(ID_HORIZONTAL, ID_SMOOTH);
    EXPECT_EQ(readout(), "20");
}

TEST_F(WavePanelTest, HelpButtonShowsTheHelpTextAndCursor)
{
    open();
    std::string caption, text;
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view t, std::string_view c, UINT) -> INT {
        text = t;
        caption = c;
        return IDOK;
    });
    click(ID_HELP);
    win16::setMessageBoxHandler(old);
    EXPECT_EQ(caption, "Wave");
    EXPECT_EQ(text,
              "The Wave effect creates the impression of a ripple through the image. To change a direction, either "
              "horizontal or vertical, click a direction button in the Direction area. To change the wave's shape, "
              "click the Smooth Wave, Square Wave, or Triangular Wave button in the Shape area. Drag the slider in the "
              "Amplitude area to specify the amplitude of the effect.");
    EXPECT_EQ(text.size(), 358u);

    ASSERT_TRUE(tsl::mouseOver(item(ID_HELP)));
    const auto cursor = win16::cursorInfo(win16::currentCursor());
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->id, ID_HELP);
    EXPECT_EQ(cursor->module, plugin->instance());
}

}  // namespace
}  // namespace fx::testing
