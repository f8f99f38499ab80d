// The control classes as the plug-ins and the host work them, on the probe's
// panel; panel creation that must fail cleanly, on the fixture's templates.
#include <gtest/gtest.h>

#include "host/tslrun/panel_registry.h"
#include "platform/tslrun/tslrun.h"
#include "tests/host/tslrun/panel_fixture.h"

namespace fx::testing {
namespace {

using ControlsTest = ProbePanelTest;

// Slider 611 starts with the range -5 to 50. Positions travel as 16-bit words, so negative values
// need casts on the way in and out.
TEST_F(ControlsTest, SliderStartsAtItsLowEndAndAnswersItsThreeMessages)
{
    HWND slider = item(611);
    ASSERT_NE(slider, 0);
    // -5 comes back as the word 65531, hence the comparison as WORD.
    EXPECT_EQ(LOWORD(SendMessage(slider, SLM_GETPOS, 0, 0)), static_cast<WORD>(-5));

    struct Case {
        int16_t asked;
        int16_t answer;
    };
    // Values past an end are clamped to it: 51 gives 50 and -6 gives -5. The two 16-bit extremes
    // show that the comparison is signed and does not wrap.
    for (Case c : {Case{20, 20}, Case{50, 50}, Case{51, 50}, Case{32767, 50}, Case{-5, -5}, Case{-6, -5},
                   Case{-32768, -5}, Case{0, 0}}) {
        SCOPED_TRACE(c.asked);
        // Setting answers with the position actually taken, not the one asked for; the next line
        // checks that the same value was stored.
        EXPECT_EQ(SendMessage(slider, SLM_SETPOS, static_cast<WPARAM>(c.asked), 0), static_cast<WORD>(c.answer));
        EXPECT_EQ(static_cast<int16_t>(LOWORD(SendMessage(slider, SLM_GETPOS, 0, 0))), c.answer);
    }

    // A new range pulls the position inside it; a reversed one changes nothing.
    SendMessage(slider, SLM_SETPOS, 40, 0);
    // The low end travels in the low word and the high end in the high word. Position 40 lies
    // above the new range of -20 to 10, so it drops to 10.
    EXPECT_NE(SendMessage(slider, SLM_SETRANGE, 0, MAKELONG(-20, 10)), 0);
    EXPECT_EQ(tsl::sliderState(slider)->position, 10);
    EXPECT_EQ(tsl::sliderState(slider)->low, -20);
    // Low end 5 above high end 4 is refused with 0, and both old ends stay.
    EXPECT_EQ(SendMessage(slider, SLM_SETRANGE, 0, MAKELONG(5, 4)), 0);
    EXPECT_EQ(tsl::sliderState(slider)->low, -20);
    EXPECT_EQ(tsl::sliderState(slider)->high, 10);
}

TEST_F(ControlsTest, SetPositionIsSilentAndADragNotifiesThePanelWithTheFocus)
{
    HWND slider = item(611);
    // The probe's message count serves as a mark: commandsSince looks at what arrived after it.
    int before = probe->cMessages;
    SendMessage(slider, SLM_SETPOS, 10, 0);
    EXPECT_TRUE(commandsSince(before).empty());

    // 99 is past the high end, so the drag succeeds but stops at 50.
    ASSERT_TRUE(tsl::dragSlider(slider, 99));
    EXPECT_EQ(tsl::sliderState(slider)->position, 50);
    EXPECT_EQ(GetFocus(), slider);
    auto commands = commandsSince(before);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hDlg, panel);
    EXPECT_EQ(commands[0].wParam, 611);
    // The control's handle is in the low word of lParam, and its id came in wParam.
    EXPECT_EQ(commands[0].lParam, MAKELONG(slider, 0));

    EnableWindow(slider, 0);
    // The drag above already sent a command, so the mark must be taken again.
    before = probe->cMessages;
    EXPECT_FALSE(tsl::dragSlider(slider, 0));
    EXPECT_EQ(tsl::sliderState(slider)->position, 50);
    EXPECT_TRUE(commandsSince(before).empty());
    // Not a slider: nothing.
    EXPECT_FALSE(tsl::dragSlider(item(612), 0));
}

// Covers the help button, two radio buttons and two picture buttons, which share the same click
// and check behaviour. A click sends the panel one command; a disabled button refuses it and sends
// none.
TEST_F(ControlsTest, ButtonsReportClicksAndHoldACheckedState)
{
    for (int id : {30000, 601, 602, 621, 622}) {
        SCOPED_TRACE(id);
        HWND button = item(id);
        ASSERT_NE(button, 0);
        int before = probe->cMessages;
        ASSERT_TRUE(tsl::clickButton(button));
        auto commands = commandsSince(before);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, id);
        EXPECT_EQ(commands[0].lParam, MAKELONG(button, 0));
        // The click leaves the checked state to the dialog procedure.
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), BST_CHECKED);

        EnableWindow(button, 0);
        before = probe->cMessages;
        EXPECT_FALSE(tsl::clickButton(button));
        EXPECT_TRUE(commandsSince(before).empty());
    }
    // A slider and a swatch have windows too, but cannot be clicked.
    EXPECT_FALSE(tsl::clickButton(item(611)));
    EXPECT_FALSE(tsl::clickButton(item(631)));
}

// The exported button check names exactly the classes a click works on.
TEST_F(ControlsTest, IsButtonClassIsWhatAClickWorksOn)
{
    // The loop clicks the help button as well, so a message box opened on the way is answered with
    // IDOK and cannot hold up the test.
    auto old = win16::setMessageBoxHandler([](HWND, std::string_view, std::string_view, UINT) -> INT { return IDOK; });
    int buttons = 0;
    for (const auto& node : tsl::panelTree(panel)) {
        // Group boxes appear in the tree without a window, so there is nothing to click.
        if (node.hwnd == 0) continue;
        SCOPED_TRACE(node.id);
        const bool button = tsl::isButtonClass(node.classCode);
        // Checks both directions: a button class must accept the click and other classes, the
        // panel's own included, must refuse it.
        EXPECT_EQ(tsl::clickButton(node.hwnd), button) << tsl::classLabel(node.classCode);
        buttons += button ? 1 : 0;
    }
    // No ASSERT stands between setting the handler and this line, so a failed check still gets
    // here and later tests do not inherit the handler.
    win16::setMessageBoxHandler(old);
    EXPECT_EQ(buttons, 5);  // help, two radio buttons, two picture buttons
}

// Moves the check from 602 to 601, so that each button is seen both gaining and losing it.
TEST_F(ControlsTest, CheckRadioButtonKeepsTheGroupExclusive)
{
    CheckRadioButton(panel, 601, 602, 602);
    EXPECT_EQ(IsDlgButtonChecked(panel, 601), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(panel, 602), BST_CHECKED);
    CheckRadioButton(panel, 601, 602, 601);
    EXPECT_EQ(IsDlgButtonChecked(panel, 601), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(panel, 602), BST_UNCHECKED);
}

TEST_F(ControlsTest, TextsSwatchesAndPicturesHoldWhatTheTemplateGave)
{
    char text[16];
    // The returned length leaves out the terminating zero, so "50" gives 2.
    EXPECT_EQ(GetDlgItemText(panel, 612, text, sizeof text), 2);
    EXPECT_STREQ(text, "50");
    SetDlgItemText(panel, 612, "-5%");
    GetDlgItemText(panel, 612, text, sizeof text);
    EXPECT_STREQ(text, "-5%");

    // The colour is read by message and then by helper, and both must agree.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(item(631), tsl::kSwatchGetColour, 0, 0)), RGB(255, 128, 0));
    EXPECT_EQ(tsl::swatchColour(item(631)), RGB(255, 128, 0));
    EXPECT_FALSE(tsl::swatchColour(item(611)));

    auto picture = tsl::pictureInfo(item(622));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmapId, 622);
    EXPECT_EQ(picture->faceWidth, 16);
    EXPECT_EQ(picture->faceHeight, 16);
    // The bitmap is three times as wide as the button face, so the two sizes must be kept apart.
    EXPECT_EQ(picture->bitmapWidth, 48);
    EXPECT_EQ(picture->bitmapHeight, 16);
}

// Painting a control asks the panel for its colours through WM_CTLCOLOR, and the type sent depends
// on the control's class. Swatch 631 counts as a static, like text 612.
TEST_F(ControlsTest, PaintingSendsCtlColorToThePanelWithTheClassType)
{
    struct Case {
        int id;
        UINT type;
    };
    for (Case c : {Case{30000, CTLCOLOR_BTN}, Case{601, CTLCOLOR_BTN}, Case{621, CTLCOLOR_BTN},
                   Case{612, CTLCOLOR_STATIC}, Case{631, CTLCOLOR_STATIC}, Case{611, CTLCOLOR_SCROLLBAR}}) {
        SCOPED_TRACE(c.id);
        int before = probe->cMessages;
        auto colours = tsl::paintControl(item(c.id));
        ASSERT_TRUE(colours);
        EXPECT_EQ(colours->type, c.type);
        // Must be fatal: without a new message, the entry read next would not belong to this
        // paint.
        ASSERT_EQ(probe->cMessages, before + 1);
        const ProbeMessage& m = probe->aMessages[before];
        EXPECT_EQ(m.uMsg, WM_CTLCOLOR);
        EXPECT_EQ(m.hDlg, panel);
        EXPECT_EQ(m.lParam, MAKELONG(item(c.id), c.type));
        // wParam carries the device context to paint on, so it cannot be 0.
        EXPECT_NE(m.wParam, 0);
        // Buttons, statics and (through the panel's class brush) sliders: light grey.
        EXPECT_EQ(colours->brush, GetStockObject(LTGRAY_BRUSH));
        EXPECT_EQ(colours->text, GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(colours->background, GetSysColor(COLOR_BTNFACE));
    }
    // The panel asks itself in the same way, with its own handle and the dialog type.
    auto own = tsl::paintControl(panel);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->type, CTLCOLOR_DLG);
    EXPECT_EQ(probe->aMessages[probe->cMessages - 1].lParam, MAKELONG(panel, CTLCOLOR_DLG));
}

TEST_F(ControlsTest, MouseOverOffersWmSetCursorToThePanel)
{
    HWND slider = item(611);
    int before = probe->cMessages;
    // False means that the panel left the cursor alone; the check at the end shows which cursor is
    // current in that case.
    EXPECT_FALSE(tsl::mouseOver(slider));  // the probe sets no cursor there
    ASSERT_EQ(probe->cMessages, before + 1);
    const ProbeMessage& m = probe->aMessages[before];
    EXPECT_EQ(m.uMsg, WM_SETCURSOR);
    EXPECT_EQ(m.wParam, slider);
    // The low word says what part of the window was hit, the high word which mouse message led to
    // it.
    EXPECT_EQ(m.lParam, MAKELONG(tsl::kHitClient, WM_MOUSEMOVE));
    EXPECT_EQ(win16::cursorInfo(win16::currentCursor())->id, 32512);
}

TEST_F(ControlsTest, PanelTreeListsEveryItemWithItsWindow)
{
    auto nodes = tsl::panelTree(panel);
    ASSERT_EQ(nodes.size(), 13u);
    EXPECT_EQ(nodes[0].hwnd, panel);
    EXPECT_EQ(nodes[0].depth, 0);
    for (const auto& node : nodes) {
        // A group without a window class is a plain box, and the next line requires that such
        // boxes, and no other nodes, lack a window.
        bool box = node.kind == tsl::ItemKind::Group && node.classCode == tsl::ClassCode::None;
        EXPECT_EQ(node.hwnd == 0, box);
        if (node.hwnd != 0 && node.kind == tsl::ItemKind::Control) {
            // However deep a control sits in the tree, its window is a direct child of the panel.
            EXPECT_EQ(GetParent(node.hwnd), panel);
            EXPECT_EQ(GetWindowWord(node.hwnd, GWW_ID), node.id);
            EXPECT_EQ(tsl::controlClass(node.hwnd), node.classCode);
        }
    }
    // A control's handle is not a panel, which gives an empty list.
    EXPECT_TRUE(tsl::panelTree(item(611)).empty());
}

TEST_F(ControlsTest, ReleaseForgetsThePanelAndDestroyingTheWindowDoesToo)
{
    EXPECT_NE(tsl::findPanel(panel), nullptr);
    // The variable panel keeps the old handle value, so the lookup can be repeated after the
    // release.
    session.reset();
    EXPECT_EQ(tsl::findPanel(panel), nullptr);

    // A panel destroyed without ordinal 15 leaves no record behind either.
    open();
    HWND second = panel;
    ASSERT_NE(tsl::findPanel(second), nullptr);
    DestroyWindow(second);
    EXPECT_EQ(tsl::findPanel(second), nullptr);
}

// Creates panels from the fixture plug-in's templates under a bare host window. Members are
// destroyed in reverse order, so the plug-in goes before the window.
class FixturePanelTest : public ::testing::Test {
protected:
    void SetUp() override { fixture = std::make_unique<Plugin>(FIXTURE_PLUGIN_PATH); }

    // Answers 0 to whatever it is sent, so it takes no part in whether creation succeeds.
    static BOOL NoDialog(HWND, UINT, WPARAM, LPARAM) { return 0; }
    HWND create(WORD templateId)
    {
        RECT rc{0, 0, 200, 100};
        return TslCreatePanel(fixture->instance(), window.hwnd(), MAKEINTRESOURCE(templateId), &rc, NoDialog, 0);
    }

    HostWindow window;
    std::unique_ptr<Plugin> fixture;
};

TEST_F(FixturePanelTest, ControlThatCannotBeSetUpFailsTheWholePanelCleanly)
{
    // The host window already exists here and is part of the count.
    const int windowsBefore = win16::liveWindowCount();
    for (WORD id : {102, 103, 999}) {  // missing bitmap, reversed slider range, no template
        SCOPED_TRACE(id);
        EXPECT_EQ(create(id), 0);
        // A half-built panel must take its finished controls down with it, so both the total and
        // the host's list of children are checked.
        EXPECT_EQ(win16::liveWindowCount(), windowsBefore);
        EXPECT_TRUE(win16::childWindows(window.hwnd()).empty());
    }
    // A sound template still works after the three failures, which shows that they left nothing
    // behind to block it.
    HWND good = create(101);
    ASSERT_NE(good, 0);
    EXPECT_NE(tsl::findPanel(good), nullptr);
    // Releasing drops the panel's record and DestroyWindow removes its windows, after which the
    // count is back where it began.
    TslReleasePanel(good);
    DestroyWindow(good);
    EXPECT_EQ(win16::liveWindowCount(), windowsBefore);
}

}  // namespace
}  // namespace fx::testing
