// The Threshold panel, through the real plug-in in a host activation, worked
// as a person would (drags, clicks) and read back from its controls.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "effects/threshold/threshold_ids.h"
#include "framework/panel/panel_ids.h"
#include "host/core/effect_session.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"

namespace fx::testing {
namespace {

// Both arrays use the same row order, so a row index from 0 to 2 names a slider together with its
// readout.
constexpr std::array kSliders{IDC_SLIDER_RED_CYAN, IDC_SLIDER_GREEN_MAGENTA, IDC_SLIDER_BLUE_YELLOW};
constexpr std::array kReadouts{IDC_READOUT_RED_CYAN, IDC_READOUT_GREEN_MAGENTA, IDC_READOUT_BLUE_YELLOW};
constexpr int kUnlock = IDC_UNLOCK, kLock = IDC_LOCK;

// A test calls open first; before that there is no panel for the helpers to query. The window
// comes from the session, so panel must not be used once the session is reset.
class ThresholdPanelTest : public ::testing::Test {
protected:
    void open(PixelFormat format)
    {
        // No test here processes pixels, so one pixel is enough; the format is what decides
        // whether the lock buttons are enabled.
        session = std::make_unique<EffectSession>(THRESHOLD_PLUGIN_PATH, Image(1, 1, format));
        panel = session->panel();
    }
    void TearDown() override { session.reset(); }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    int position(int row) const { return tsl::sliderState(item(kSliders[row]))->position; }
    std::string readout(int row) const
    {
        char text[32];
        GetDlgItemText(panel, kReadouts[row], text, sizeof text);
        return text;
    }
    // A control that gives no state counts as unchecked, so a false result alone does not prove
    // that the button exists.
    bool checked(int id) const { return tsl::buttonChecked(item(id)).value_or(false); }
    // A failed assertion leaves only this helper, not the calling test, which goes on to its next
    // check.
    void drag(int row, int value) { ASSERT_TRUE(tsl::dragSlider(item(kSliders[row]), static_cast<int16_t>(value))); }
    void click(int id) { ASSERT_TRUE(tsl::clickButton(item(id))); }

    // Position and text are compared separately, so a slider moved without its readout being
    // refreshed is caught.
    void expectRows(std::array<int, 3> values)
    {
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(position(row), values[static_cast<std::size_t>(row)]);
            EXPECT_EQ(readout(row), std::to_string(values[static_cast<std::size_t>(row)]) + "%");
        }
    }
    void expectLocked()
    {
        EXPECT_TRUE(checked(kLock));
        EXPECT_FALSE(checked(kUnlock));
    }

    std::unique_ptr<EffectSession> session;
    HWND panel = 0;
};

TEST_F(ThresholdPanelTest, FreshPanelShowsZeroEverywhereAndLock)
{
    open(PixelFormat::Rgb);
    expectRows({0, 0, 0});
    expectLocked();
    EXPECT_TRUE(IsWindowEnabled(item(kLock)));
    EXPECT_TRUE(IsWindowEnabled(item(kUnlock)));
    for (int id : kSliders) EXPECT_EQ(tsl::sliderState(item(id))->high, 100);
}

TEST_F(ThresholdPanelTest, LockedDragMovesAllThreeUnlockedOnlyOne)
{
    open(PixelFormat::Rgb);
    drag(1, 40);
    expectRows({40, 40, 40});

    click(kUnlock);
    EXPECT_TRUE(checked(kUnlock));
    EXPECT_FALSE(checked(kLock));
    drag(0, 10);
    drag(1, 20);
    drag(2, 30);
    expectRows({10, 20, 30});

    // Locking again does not align them; the next drag does.
    click(kLock);
    expectLocked();
    expectRows({10, 20, 30});
    drag(0, 50);
    expectRows({50, 50, 50});
}

TEST_F(ThresholdPanelTest, OnlyTheFocusedSliderIsActedOn)
{
    open(PixelFormat::Rgb);
    // A slider reports a move while another window has the focus: ignored.
    SendMessage(item(kSliders[0]), SLM_SETPOS, 70, 0);
    SetFocus(item(kSliders[1]));
    // The sliders are locked, so a move accepted here would carry over to row 1 and into the
    // readouts. Slider 0 was itself set to 70, so its position would tell nothing.
    tsl::notifyParent(item(kSliders[0]), 0);
    EXPECT_EQ(position(1), 0);
    EXPECT_EQ(readout(0), "0%");
}

TEST_F(ThresholdPanelTest, LockButtonNotificationWithNonzeroCodeChangesNothing)
{
    open(PixelFormat::Rgb);
    ASSERT_TRUE(tsl::notifyParent(item(kUnlock), 1));
    expectLocked();
    // The buttons could look right while the panel had already unlocked; one drag moving all three
    // shows that its inner state did not change either.
    drag(2, 25);
    expectRows({25, 25, 25});
}

TEST_F(ThresholdPanelTest, GreyImageDisablesBothLockButtonsAndStaysLocked)
{
    open(PixelFormat::Grey);
    EXPECT_FALSE(IsWindowEnabled(item(kUnlock)));
    EXPECT_FALSE(IsWindowEnabled(item(kLock)));
    expectLocked();
    // Called directly because click() asserts success, while a disabled button must refuse the
    // click.
    EXPECT_FALSE(tsl::clickButton(item(kUnlock)));
    drag(0, 60);
    expectRows({60, 60, 60});
}

TEST_F(ThresholdPanelTest, WmUserResetsThePanel)
{
    open(PixelFormat::Rgb);
    click(kUnlock);
    drag(0, 10);
    drag(2, 90);
    // A second _FXSTART while the panel is open sends WM_USER.
    FxContext second = session->record();
    // The record handed in is a copy, so it is not the one the open panel was made for.
    EXPECT_EQ(session->plugin().start(&second), 0);
    expectRows({0, 0, 0});
    expectLocked();
}

TEST_F(ThresholdPanelTest, WmUserWithAColourRecordEnablesTheLockButtonsAgain)
{
    open(PixelFormat::Grey);
    // Ends the test if the buttons were enabled from the start, as the checks below would then
    // prove nothing.
    ASSERT_FALSE(IsWindowEnabled(item(kUnlock)));
    // The record the panel was made for now says colour.
    session->record().nBytesPerPixel = 3;
    SendMessage(panel, WM_USER, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(item(kUnlock)));
    EXPECT_TRUE(IsWindowEnabled(item(kLock)));
    expectLocked();
}

TEST_F(ThresholdPanelTest, HelpButtonShowsTheHelpText)
{
    open(PixelFormat::Rgb);
    std::string caption, text;
    int boxes = 0;
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view t, std::string_view c, UINT) -> INT {
        text = t;
        caption = c;
        ++boxes;
        return IDOK;
    });
    click(ID_HELP);
    // The handler refers to locals of this test, so the old one is put back before they go out of
    // scope.
    win16::setMessageBoxHandler(old);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "Threshold");
    EXPECT_EQ(text.rfind("The Threshold effect turns on individual colors", 0), 0u);
    EXPECT_NE(text.find("blue/yellow thresholds separately."), std::string::npos);
}

}  // namespace
}  // namespace fx::testing
