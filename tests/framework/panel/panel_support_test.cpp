// Panel support: colours, enabling, the help box and cursor, slider and text
// helpers. The framework is linked into this test, so its functions run with
// this executable's activation state; hFxInstance is pointed at the module
// whose resources a case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"
#include "host/tslrun/panel_api.h"
#include "tests/host/tslrun/panel_fixture.h"

// The framework's activation code names these; the test's own panels use DlgProc.
INT _FXPROCESS(FxContext*)
{
    return 0;
}
// Hands every message straight on, so panels using it show the common handler's behaviour with no
// effect's code in between.
BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
}

namespace fx::testing {
namespace {

// Counts entries that match both the call and the window. The journal keeps growing until
// clearJournal(), so clear it before the steps to be counted.
int journalCount(win16::JournalEntry::Call call, HWND hwnd)
{
    const auto& j = win16::journal();
    return static_cast<int>(
        std::count_if(j.begin(), j.end(), [&](const auto& e) { return e.call == call && e.hwnd == hwnd; }));
}

// Windows of classes registered here, under a panel of a chosen class brush.
class OwnWindowsTest : public ::testing::Test {
protected:
    // The windows get only default behaviour; what matters to these tests is the class name, which
    // tells list boxes from buttons, and the background brush.
    static void registerClass(const char* name, HBRUSH background)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = name;
        wc.hbrBackground = background;
        RegisterClass(&wc);  // once per process; later calls fail harmlessly
    }
    static void SetUpTestSuite()
    {
        registerClass("listbox", 0);
        registerClass("button", 0);
        // A class brush may be a system colour number plus one, the Windows convention that keeps
        // 0 free to mean no brush.
        registerClass("TestPanelShadow", static_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
        registerClass("TestPanelFrame", static_cast<HBRUSH>(COLOR_WINDOWFRAME + 1));
        registerClass("TestPanelNone", 0);
    }

    // CreateWindow makes a plain window, not a dialog, so the dialog procedure is attached by
    // hand.
    HWND makePanel(const char* className)
    {
        HWND p = CreateWindow(className, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window.hwnd(), 0, 0, nullptr);
        win16::setDialogProc(p, DlgProc);
        return p;
    }
    // For a child window the menu argument carries the control id, which is how the panel helpers
    // find it later. The child is enabled unless style holds WS_DISABLED.
    HWND makeChild(HWND parent, const char* className, WORD id, DWORD style = 0)
    {
        return CreateWindow(className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent, id, 0, nullptr);
    }

    HostWindow window;
};

TEST_F(OwnWindowsTest, EnableControlTouchesNothingWhenTheStateIsTheSame)
{
    HWND panel = makePanel("TestPanelNone");
    HWND list = makeChild(panel, "listbox", 10);
    HWND button = makeChild(panel, "button", 11);
    HWND off = makeChild(panel, "button", 12, WS_DISABLED);
    win16::clearJournal();
    // Both controls are already in the state asked for, one enabled and one disabled. The answer
    // is 1 and the journal stays empty, so not even a repaint is made.
    EXPECT_EQ(EnableControl(panel, 10, 1), 1);
    EXPECT_EQ(EnableControl(panel, 12, 0), 1);
    EXPECT_TRUE(win16::journal().empty());
    // A missing control answers 0, the same as a successful disabling below, so the answer alone
    // cannot tell the two apart.
    EXPECT_EQ(EnableControl(panel, 99, 0), 0);

    using Call = win16::JournalEntry::Call;
    // A change: EnableWindow's answer (whether it was disabled); list boxes are repainted with erasing.
    EXPECT_EQ(EnableControl(panel, 10, 0), 0);
    EXPECT_EQ(journalCount(Call::EnableWindow, list), 1);
    ASSERT_EQ(journalCount(Call::InvalidateRect, list), 1);
    // The repaint is the last entry, after the enabling call, and its arg 1 is the erase flag.
    EXPECT_EQ(win16::journal().back().arg, 1);
    EXPECT_EQ(EnableControl(panel, 11, 0), 0);
    EXPECT_EQ(EnableControl(panel, 12, 1), 1);
    EXPECT_EQ(journalCount(Call::EnableWindow, button), 1);
    EXPECT_EQ(journalCount(Call::InvalidateRect, button), 0);
    EXPECT_EQ(journalCount(Call::InvalidateRect, off), 0);
    EXPECT_TRUE(IsWindowEnabled(off));
}

TEST_F(OwnWindowsTest, DisabledListBoxTextTakesTheFaceColourButAButtonKeepsWindowText)
{
    HWND panel = makePanel("TestPanelNone");
    HWND list = makeChild(panel, "listbox", 10);
    HWND button = makeChild(panel, "button", 11);

    // Painted once while enabled, to show that the later text colour comes from the disabling.
    auto enabledList = tsl::paintControl(list);
    ASSERT_TRUE(enabledList);
    EXPECT_EQ(enabledList->type, CTLCOLOR_LISTBOX);
    EXPECT_EQ(enabledList->text, GetSysColor(COLOR_WINDOWTEXT));

    EnableControl(panel, 10, 0);
    EnableControl(panel, 11, 0);
    auto list2 = tsl::paintControl(list);
    auto button2 = tsl::paintControl(button);
    // Both results are optional and are read through below, so the test stops here if either is
    // missing.
    ASSERT_TRUE(list2 && button2);
    EXPECT_EQ(list2->text, GetSysColor(COLOR_BTNFACE));
    // Only the text colour follows the enabled state: the list box keeps a white background, and
    // the button its light grey brush.
    EXPECT_EQ(list2->brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(list2->background, RGB(255, 255, 255));
    EXPECT_EQ(button2->type, CTLCOLOR_BTN);
    EXPECT_EQ(button2->text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(button2->brush, GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ(button2->background, GetSysColor(COLOR_BTNFACE));
}

TEST_F(OwnWindowsTest, ScrollBarsAndUnknownTypesTakeThePanelClassBrush)
{
    // The class and the panels made from it use this brush, so it is deleted only after the loop
    // has destroyed the last of them.
    HBRUSH solid = CreateSolidBrush(RGB(1, 2, 3));
    registerClass("TestPanelSolid", solid);
    registerClass("TestPanelBogus", static_cast<HBRUSH>(0x7ABC));  // no brush at all
    struct Case {
        const char* panelClass;
        HBRUSH brush;
        COLORREF background;
    };
    // A system colour in the class gives a stock brush and its grey level, and no brush gives
    // white. A real brush is handed back with its own colour. The bogus handle is handed back too,
    // but with no colour to read from it the background falls back to the button face.
    const Case cases[] = {
        {"TestPanelShadow", static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), RGB(64, 64, 64)},
        {"TestPanelFrame", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), RGB(0, 0, 0)},
        {"TestPanelNone", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), RGB(255, 255, 255)},
        {"TestPanelSolid", solid, RGB(1, 2, 3)},
        {"TestPanelBogus", static_cast<HBRUSH>(0x7ABC), GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelClass);
        HWND panel = makePanel(c.panelClass);
        HWND bar = makeChild(panel, "scrollbar-like", 1);
        // Creation fails until the class is registered, so the first pass registers it and tries
        // again; later passes find it there.
        if (bar == 0) {
            registerClass("scrollbar-like", 0);
            bar = makeChild(panel, "scrollbar-like", 1);
        }
        // 7 and 40 lie above CTLCOLOR_STATIC, which is 6, the highest of the Windows control
        // types, and must be treated like a scroll bar.
        for (UINT type : {UINT{CTLCOLOR_SCROLLBAR}, UINT{7}, UINT{40}}) {
            auto colours = tsl::paintControl(bar, type);
            ASSERT_TRUE(colours);
            EXPECT_EQ(colours->brush, c.brush) << type;
            EXPECT_EQ(colours->background, c.background) << type;
            EXPECT_EQ(colours->text, GetSysColor(COLOR_WINDOWTEXT));
        }
        // Destroying the panel takes its child bar along, so the next case starts with neither.
        DestroyWindow(panel);
    }
    DeleteObject(solid);
}

TEST_F(OwnWindowsTest, InvalidateControlAndTestControlStyle)
{
    HWND panel = makePanel("TestPanelNone");
    HWND button = makeChild(panel, "button", 11, WS_TABSTOP);
    win16::clearJournal();
    EXPECT_EQ(InvalidateControl(panel, 11), 1);
    EXPECT_EQ(InvalidateControlNoErase(panel, 11), 1);
    EXPECT_EQ(InvalidateControl(panel, 12), 0);
    EXPECT_EQ(InvalidateControlNoErase(panel, 12), 0);
    const auto& j = win16::journal();
    // Four calls but two entries: those for the missing control 12 answered 0 and repainted
    // nothing.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].hwnd, button);
    EXPECT_EQ(j[0].arg, 1);
    EXPECT_EQ(j[1].arg, 0);
    // One matching bit is enough: the button has WS_TABSTOP but not WS_GROUP.
    EXPECT_EQ(TestControlStyle(button, WS_TABSTOP | WS_GROUP), 1);
    EXPECT_EQ(TestControlStyle(button, WS_DISABLED), 0);
    // A null window answers 0 even when every style bit is asked for.
    EXPECT_EQ(TestControlStyle(0, 0xFFFFFFFFu), 0);
}

// The probe's real panel.
class ProbePanelSupportTest : public ProbePanelTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the next line asks plugin() for its instance.
        // hFxInstance is global, so each fixture that needs resources sets it again.
        ProbePanelTest::SetUp();
        hFxInstance = plugin().instance();
    }
    std::string text(int id) const
    {
        // Larger than the 81 characters the longest case shows, so a cut seen there is the
        // helper's and not this buffer's.
        char buffer[256];
        GetDlgItemText(panel, id, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(ProbePanelSupportTest, SetControlIntTextWritesTheLow16BitsSignedAndTheSuffix)
{
    struct Case {
        LONG value;
        const char* suffix;
        const char* expected;
    };
    // Only the low word counts, read as signed: 65535 is 0xFFFF and shows as -1, 0x12345 leaves
    // 0x2345, which is 9029, and 32768 turns into -32768. A null suffix adds nothing.
    for (Case c : {Case{100, "%", "100%"}, Case{65535, "%", "-1%"}, Case{0x12345, "", "9029"},
                   Case{-32768, " px", "-32768 px"}, Case{32768, nullptr, "-32768"}, Case{0, "%", "0%"}}) {
        SetControlIntText(panel, 612, c.value, c.suffix);
        EXPECT_EQ(text(612), c.expected) << c.value;
    }
    // A suffix longer than the text buffer is cut, never overrun.
    std::string longSuffix(300, 'a');
    SetControlIntText(panel, 612, -12345, longSuffix.c_str());
    std::string shown = text(612);
    // The number takes 6 of the 81 characters, which leaves 75 of the 300 letters.
    EXPECT_EQ(shown.size(), 81u);
    EXPECT_EQ(shown.substr(0, 7), "-12345a");
}

TEST_F(ProbePanelSupportTest, SliderHelpersSendTheSliderMessages)
{
    // The position is a signed 16-bit value in the low word, so -5 is compared as a WORD.
    EXPECT_EQ(LOWORD(SliderGetPos(panel, 611)), static_cast<WORD>(-5));
    // The range is packed with the minimum in the low word and the maximum in the high word. 20 is
    // above the maximum of 10, so the slider stops at 10 and answers that.
    EXPECT_EQ(SliderSetRangeAndPos(panel, 611, MAKELONG(0, 10), 20), 10);
    // The extra arguments make no difference to the position read.
    EXPECT_EQ(LOWORD(SliderGetPos(panel, 611, 1, 2, 3)), 10);
    // -3 is below the minimum of 0 set above, so the slider ends at 0.
    EXPECT_EQ(SliderSetPos(panel, 611, -3), 0);
    EXPECT_EQ(SliderSetPos(panel, 611, 7), 7);
    EXPECT_EQ(SliderSetPos(panel, 999, 7), 0);  // no such control
}

TEST_F(ProbePanelSupportTest, HelpCursorShowsOverTheHelpButtonOnly)
{
    ASSERT_TRUE(tsl::mouseOver(item(30000)));
    auto help = win16::cursorInfo(win16::currentCursor());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->module, plugin().instance());
    EXPECT_EQ(help->id, 30000);
    // The help cursor is showing when this loop starts, so the first pass also proves that it is
    // taken away again. 32512 is IDC_ARROW.
    for (HWND other : {item(601), item(611), item(612), item(621), item(631), panel}) {
        EXPECT_FALSE(tsl::mouseOver(other)) << other;
        EXPECT_EQ(win16::cursorInfo(win16::currentCursor())->id, 32512) << other;
    }
    // Straight to the routine: the id decides, not the hit-test code.
    EXPECT_EQ(PanelSetCursor(panel, item(30000), MAKELONG(7, WM_LBUTTONDOWN)), 1);
    EXPECT_EQ(PanelSetCursor(panel, item(611), MAKELONG(tsl::kHitClient, WM_MOUSEMOVE)), 0);
}

TEST_F(ProbePanelSupportTest, HelpButtonShowsATaskModalInformationBoxAndGivesTheFocusBack)
{
    struct Box {
        HWND owner;
        std::string text, caption;
        UINT style;
    };
    std::vector<Box> boxes;
    auto old = win16::setMessageBoxHandler([&](HWND owner, std::string_view t, std::string_view c, UINT s) -> INT {
        // The views do not own their text, so it is copied for the checks after the call.
        boxes.push_back({owner, std::string(t), std::string(c), s});
        return IDOK;
    });
    // Gives the focus a known place before the box, so that its return can be checked at the end.
    SetFocus(item(611));
    EXPECT_EQ(ShowPanelHelp(panel, 30000), 1);
    win16::setMessageBoxHandler(old);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(boxes[0].caption, "Probe");
    // rfind with position 0 looks only at the start, so this is a test for the prefix.
    EXPECT_EQ(boxes[0].text.rfind("The probe plug-in is there for tests", 0), 0u);
    // 0x2000 is MB_TASKMODAL and 0x40 is MB_ICONINFORMATION. The box has no owner, and the
    // task-modal style is what blocks the panel meanwhile.
    EXPECT_EQ(boxes[0].style, 0x2040u);
    EXPECT_EQ(GetFocus(), item(611));
}

// The common handler is where the help click is handled: WM_COMMAND from the
// help button, whatever its notification code, and nothing else shows help.
TEST_F(ProbePanelSupportTest, CommonHandlerShowsHelpForTheHelpButtonsCommandOnly)
{
    const HWND help = item(ID_HELP);
    struct Case {
        const char* what;
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
        int boxes;
    };
    // The last two cases carry the help id in another message, so a handler that looked at wParam
    // alone would fail them.
    const Case cases[] = {
        {"help clicked", WM_COMMAND, ID_HELP, MAKELONG(help, 0), 1},
        {"help notifies otherwise", WM_COMMAND, ID_HELP, MAKELONG(help, 1), 1},
        {"slider moved", WM_COMMAND, 611, MAKELONG(item(611), 0), 0},
        {"radio clicked", WM_COMMAND, 601, MAKELONG(item(601), 0), 0},
        {"help id in WM_USER", WM_USER, ID_HELP, 0, 0},
        {"help id in WM_INITDIALOG", WM_INITDIALOG, ID_HELP, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> captions;
        auto old = win16::setMessageBoxHandler([&](HWND, std::string_view, std::string_view caption, UINT) -> INT {
            captions.emplace_back(caption);
            return IDOK;
        });
        const BOOL answer = FxCommonPanelMessage(panel, c.uMsg, c.wParam, c.lParam);
        win16::setMessageBoxHandler(old);
        // The answer is 0 even when help was shown, so a caller cannot tell from it that the
        // command was dealt with.
        EXPECT_EQ(answer, 0);
        // Checks number and caption together: no boxes means an empty list, one box a single
        // "Probe".
        EXPECT_EQ(captions, std::vector<std::string>(static_cast<std::size_t>(c.boxes), "Probe"));
    }
}

// A click on the help button, routed by the probe's dialog procedure to its
// common handler, shows the help once.
TEST_F(ProbePanelSupportTest, HelpButtonClickShowsOneBox)
{
    int boxes = 0;
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view, std::string_view, UINT) -> INT {
        ++boxes;
        return IDOK;
    });
    const bool clicked = tsl::clickButton(item(ID_HELP));
    // Put back before the ASSERT, which could leave the test while the handler still refers to
    // boxes.
    win16::setMessageBoxHandler(old);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(boxes, 1);
}

// The fixture's help text (3100 characters) and help button caption (108).
class FixtureHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<Plugin>(FIXTURE_PLUGIN_PATH);
        hFxInstance = fixture->instance();
    }
    // hFxInstance names this module, so the resources can be read only while it stays loaded.
    std::unique_ptr<Plugin> fixture;
};

TEST_F(FixtureHelpTest, LoadHelpTextCopiesAtMostTheBufferLessOne)
{
    // Ten digits 310 times give the 3100 characters expected from the resource.
    const std::string full = []() {
        std::string s;
        for (int i = 0; i < 310; ++i) s += "0123456789";
        return s;
    }();
    // Size 1 has room for the terminator only, 3100 loses one character, 3101 is the first to hold
    // the whole text, and 4000 leaves space over.
    for (INT size : {1, 2, 11, 2048, 3100, 3101, 4000}) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(static_cast<std::size_t>(size) + 8, 'Z');
        // Stops the test on failure, because the buffer would still be all 'Z' with no terminator
        // for the string below to end at.
        ASSERT_EQ(LoadHelpText(ID_HELP, buffer.data(), size), 1);
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size - 1), full.size());
        EXPECT_EQ(std::string(buffer.data()), full.substr(0, n));
        // The first byte after the terminator. For small sizes it lies past the size given; for
        // 4000 it is inside, so the rest of the buffer is not padded either.
        EXPECT_EQ(buffer[n + 1], 'Z');
    }
    char untouched[8];
    std::memset(untouched, 'Q', sizeof untouched);
    // An unknown id answers 0 and leaves the buffer as it was, without even an empty string in it.
    EXPECT_EQ(LoadHelpText(12345, untouched, sizeof untouched), 0);
    EXPECT_EQ(untouched[0], 'Q');
}

TEST_F(FixtureHelpTest, HelpBoxCutsTheTextTo2047AndTheCaptionTo79)
{
    // The same module as the fixture's: the session loads it once more.
    const EffectSession session(FIXTURE_PLUGIN_PATH, Image(1, 1, PixelFormat::Rgb));
    std::string text, caption;
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view t, std::string_view c, UINT) -> INT {
        text = t;
        caption = c;
        return IDOK;
    });
    ShowPanelHelp(session.panel(), ID_HELP);
    win16::setMessageBoxHandler(old);
    // 2047 and 79 characters, each with a terminator, make 2048 and 80. The text had 3100
    // characters and the caption 108, so both are really cut.
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_EQ(text.substr(0, 12), "012345678901");
    EXPECT_EQ(caption.size(), 79u);
    EXPECT_EQ(caption.substr(0, 9), "Caption x");
}

}  // namespace
}  // namespace fx::testing
