// The Stucco panel, through the real plug-in in a host activation, worked as
// a person would (clicks, drags) and read back from its controls.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "host/core/activation.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

// Opens the panel anew for each test, works its controls through notifications or direct messages,
// and compares slider positions, readout texts and checked buttons with the expected state. The
// fixture loads the plug-in, starts a record on the host and builds an activation from both, whose
// panel the helpers address by control id. Tests that expect no change mostly move controls off
// their defaults first, so that an unwanted reset would show.
constexpr int kBulb = 201;
constexpr int kTopLeft = 210, kTopRight = 212, kLeft = 213, kBottomRight = 217;
// The ids leave a gap because each slider's readout has the next id: 220 is read back at 221.
constexpr int kSpacing = 220, kDepth = 222, kBrightness = 224;
constexpr std::array kDirections{210, 211, 212, 213, 214, 215, 216, 217};

class StuccoPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = std::make_unique<Plugin>(STUCCO_PLUGIN_PATH);
        // One pixel is enough, since no test here runs a pass over the image.
        host = std::make_unique<RecordingHost>(Image(1, 1, PixelFormat::Rgb));
        record = host->startRecord(window.hwnd(), Region{0, 0, 0, 0});
        openPanel();
    }
    void TearDown() override
    {
        // The activation was built from the plug-in and the host's record, so it goes before
        // either of them.
        activation.reset();
        host.reset();
        plugin.reset();
    }
    void openPanel()
    {
        // Ends the old activation first; the assignment below alone would build the new one while
        // the old still lived.
        activation.reset();
        activation = std::make_unique<Activation>(*plugin, window, record);
        // A failure leaves only this method: from SetUp it also skips the test body, but in the
        // middle of a test the statements after the call still run.
        ASSERT_TRUE(activation->started());
        panel = activation->panel();
    }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    int position(int slider) const { return tsl::sliderState(item(slider))->position; }
    std::string readout(int slider) const
    {
        char text[32];
        GetDlgItemText(panel, slider + 1, text, sizeof text);
        return text;
    }
    // An empty answer counts as unchecked.
    bool checked(int id) const { return tsl::buttonChecked(item(id)).value_or(false); }
    void click(int id) { ASSERT_TRUE(tsl::clickButton(item(id))); }
    void drag(int slider, int value) { ASSERT_TRUE(tsl::dragSlider(item(slider), static_cast<int16_t>(value))); }
    BOOL send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        // Calls the dialog procedure directly, so that the test sees its own handled or not
        // handled result.
        return win16::dialogProc(panel)(panel, message, wParam, lParam);
    }

    // The one checked direction button, or 0 when none or several are.
    int checkedDirection() const
    {
        // Holds 0 for none, an id for one and -1 for several. With 210 and 213 checked it goes 0,
        // 210, -1, and -1 stays, so the result is 0.
        int found = 0;
        for (int id : kDirections)
            if (checked(id)) found = found == 0 ? id : -1;
        return found < 0 ? 0 : found;
    }
    void expectSliders(int spacing, int depth, int brightness)
    {
        for (auto [slider, value] : {std::pair{kSpacing, spacing}, {kDepth, depth}, {kBrightness, brightness}}) {
            SCOPED_TRACE(slider);
            // Position and text are checked apart, so a slider that moves without updating its
            // readout fails.
            EXPECT_EQ(position(slider), value);
            EXPECT_EQ(readout(slider), std::to_string(value));
        }
    }

    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<RecordingHost> host;
    FxContext record{};
    std::unique_ptr<Activation> activation;
    HWND panel = 0;
};

TEST_F(StuccoPanelTest, OpensWithTheDefaultsEveryTime)
{
    expectSliders(15, 6, 9);
    EXPECT_EQ(checkedDirection(), kTopRight);
    EXPECT_FALSE(checked(kBulb));

    // Whatever an earlier activation chose, the next panel starts afresh.
    click(kBottomRight);
    drag(kSpacing, 70);
    drag(kDepth, 1);
    drag(kBrightness, 2);
    openPanel();
    expectSliders(15, 6, 9);
    EXPECT_EQ(checkedDirection(), kTopRight);
}

TEST_F(StuccoPanelTest, DirectionButtonsAreOneGroupAndTheBulbIsNoneOfThem)
{
    click(kLeft);
    EXPECT_EQ(checkedDirection(), kLeft);
    click(kTopLeft);
    EXPECT_EQ(checkedDirection(), kTopLeft);

    // Code 0 in the high word is a click. The panel answers 1, handled, although the checks below
    // find nothing changed.
    EXPECT_EQ(send(WM_COMMAND, kBulb, MAKELONG(item(kBulb), 0)), 1);
    click(kBulb);
    EXPECT_EQ(checkedDirection(), kTopLeft);
    EXPECT_FALSE(checked(kBulb));
    expectSliders(15, 6, 9);
}

TEST_F(StuccoPanelTest, DirectionNotificationOtherThanAClickChangesNothing)
{
    for (WORD code : {1, 5, 0xFFFF}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(tsl::notifyParent(item(kLeft), code));
        EXPECT_EQ(checkedDirection(), kTopRight);
    }
}

TEST_F(StuccoPanelTest, EachSliderSetsItsOwnReadout)
{
    drag(kSpacing, 40);
    expectSliders(40, 6, 9);
    drag(kDepth, 0);
    expectSliders(40, 0, 9);
    drag(kBrightness, 10);
    expectSliders(40, 0, 10);
    // Any notification of a slider reads it, whatever its code.
    SendMessage(item(kSpacing), SLM_SETPOS, 3, 0);
    ASSERT_TRUE(tsl::notifyParent(item(kSpacing), 7));
    // The readout last showed 40, so 3 means that the panel asked the slider for its position.
    EXPECT_EQ(readout(kSpacing), "3");
    EXPECT_EQ(position(kSpacing), 3);
}

TEST_F(StuccoPanelTest, WmUserIsNotHandledAndChangesNothing)
{
    click(kLeft);
    drag(kSpacing, 40);
    EXPECT_EQ(send(WM_USER, 0, 0), 0);
    // A second _FXSTART during the activation sends WM_USER to the panel.
    FxContext second = record;
    // Passes a copy, so the record that the running activation uses is left alone.
    EXPECT_EQ(plugin->start(&second), 0);
    expectSliders(40, 6, 9);
    EXPECT_EQ(checkedDirection(), kLeft);
}

TEST_F(StuccoPanelTest, HelpButtonShowsTheHelpText)
{
    std::string caption, text;
    // Stands in for the message box and answers as if OK were pressed. The views are copied into
    // strings so that the texts outlast the call.
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view t, std::string_view c, UINT) -> INT {
        text = t;
        caption = c;
        return IDOK;
    });
    click(30000);
    // The handler refers to local strings, so it must be replaced before they go. A failed click
    // returns only from its helper, so this line still runs.
    win16::setMessageBoxHandler(old);
    EXPECT_EQ(caption, "Stucco");
    EXPECT_EQ(text,
              "The Stucco effect creates the impression of texturizing the image with a stucco, or plastered, effect "
              "by simulating cracks along the contours of the image. To change the lighting direction, click a "
              "direction button. Drag the slider in the Brightness area to adjust the brightness of the effect. Drag "
              "the slider in the Crack Spacing area to change the spacing of the cracks. Drag the slider in the Crack "
              "Depth area to change the depth of the cracks.");
    EXPECT_EQ(text.size(), 448u);
}

}  // namespace
}  // namespace fx::testing
