/*
 * Tests the window side of the host: classes, creation and destruction, styles, rectangles, focus,
 * text, dialog procedures and radio buttons. Windows mostly use two test classes, one whose
 * procedure logs messages in gMessages before default handling and one that keeps a check state.
 * The tests make calls and then compare return values, the message log and the host's journal. The
 * fixture empties the logs before a test and destroys the remaining windows after it. Creating a
 * window is itself logged, so tests interested in later messages clear the log once their windows
 * exist.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win16/host_api.h"

namespace {

// The defaulted comparison lets a test compare whole message logs, including order, handles and
// parameters.
struct Msg {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Msg&) const = default;
};
std::vector<Msg> gMessages;
// What RecordingProc answers to WM_CREATE; a test sets it to -1 to refuse a window.
LRESULT gCreateAnswer = 0;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Logging comes first, so the messages of a refused creation are recorded too.
    gMessages.push_back({hwnd, msg, wParam, lParam});
    if (msg == WM_CREATE) return gCreateAnswer;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A button that keeps its check state, for the radio-button calls.
std::vector<std::pair<WORD, WPARAM>> gChecks;  // id, state
// Keeps the check state in the low four bits of the window style, so setting and reading it need
// no other storage.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == BM_SETCHECK) {
        // The id is logged instead of the handle, so a test can state the expected order in ids.
        gChecks.emplace_back(GetWindowWord(hwnd, GWW_ID), wParam);
        // Clears the low four bits and puts the new state there, leaving the other style bits
        // alone: a style of 0x40000000 with state 1 becomes 0x40000001.
        SetWindowLong(hwnd, GWL_STYLE, (GetWindowLong(hwnd, GWL_STYLE) & ~0xFL) | (wParam & 0xF));
        return 0;
    }
    if (msg == BM_GETCHECK) return GetWindowLong(hwnd, GWL_STYLE) & 0xF;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Win16Windows : public ::testing::Test {
protected:
    // Registers both classes once for the whole suite, since registering a name that is already
    // taken fails.
    static void SetUpTestSuite()
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "TestRecorder";
        // The value is arbitrary; a test reads it back through GetClassWord.
        wc.hbrBackground = 17;
        ASSERT_TRUE(RegisterClass(&wc));
        wc.lpfnWndProc = ButtonProc;
        wc.lpszClassName = "TestButton";
        wc.hbrBackground = 0;
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override
    {
        // The count is taken before the test creates windows, so TearDown can tell whether
        // destruction gave back what the test made.
        baseline = win16::liveWindowCount();
        gMessages.clear();
        gChecks.clear();
        gCreateAnswer = 0;
        win16::clearJournal();
    }
    void TearDown() override
    {
        // Destroying the top-level windows is enough, since their descendants go with them.
        for (HWND hwnd : win16::childWindows(0)) DestroyWindow(hwnd);
        EXPECT_EQ(win16::liveWindowCount(), baseline);
    }
    // Creates a window with defaults for what a test does not care about. The id goes in the
    // parameter that follows the parent, and a parent of 0 gives a top-level window whatever the
    // style says.
    HWND make(HWND parent, WORD id, const char* text = "", DWORD style = WS_CHILD, const char* cls = "TestRecorder",
              INT x = 0, INT y = 0, INT w = 10, INT h = 10)
    {
        HWND hwnd = CreateWindow(cls, text, style, x, y, w, h, parent, id, 0, nullptr);
        EXPECT_NE(hwnd, 0);
        return hwnd;
    }
    int baseline = 0;
};

TEST_F(Win16Windows, CreationFindsClassCaseInsensitivelyAndSendsCreate)
{
    HWND top = make(0, 0, "Top", WS_OVERLAPPED, "testrecorder");
    ASSERT_EQ(gMessages.size(), 1u);
    // The handle is already in use during WM_CREATE: the logged one equals the one CreateWindow
    // returns.
    EXPECT_EQ(gMessages[0], (Msg{top, WM_CREATE, 0, 0}));
    EXPECT_EQ(win16::windowProc(top), &RecordingProc);
    EXPECT_EQ(GetParent(top), 0);

    char name[32];
    EXPECT_EQ(GetClassName(top, name, sizeof name), 12);
    EXPECT_STREQ(name, "TestRecorder");  // the registered spelling
    // Five bytes leave room for four characters and the terminator, so the name is cut to "Test".
    EXPECT_EQ(GetClassName(top, name, 5), 4);
    EXPECT_STREQ(name, "Test");
    EXPECT_EQ(GetClassWord(top, GCW_HBRBACKGROUND), 17);

    HWND list = make(top, 5, "", WS_CHILD, "LISTBOX");
    HWND combo = make(top, 6, "", WS_CHILD, "ComboBox");
    EXPECT_EQ(GetParent(list), top);
    // Children are listed in the order of their creation.
    EXPECT_EQ(win16::childWindows(top), (std::vector<HWND>{list, combo}));
    EXPECT_EQ(GetClassName(combo, name, sizeof name), 8);
    EXPECT_STREQ(name, "combobox");
}

TEST_F(Win16Windows, CreationRefusesUnknownClassBadParentAndMinusOneFromCreate)
{
    HWND top = make(0, 0);
    HBRUSH brush = GetStockObject(WHITE_BRUSH);
    // These four fail before a window procedure is involved: an unknown class, no class name, a
    // parent handle that is not live, and a handle that is live but belongs to a brush.
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, top, 1, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow(nullptr, "", WS_CHILD, 0, 0, 1, 1, top, 1, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow("TestRecorder", "", WS_CHILD, 0, 0, 1, 1, 0x7777, 1, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow("TestRecorder", "", WS_CHILD, 0, 0, 1, 1, brush, 1, 0, nullptr), 0);  // wrong kind
    // The count includes the parent, so an unchanged value means that the refused child left
    // nothing behind.
    const int before = win16::liveWindowCount();
    gMessages.clear();
    // Answering -1 to WM_CREATE undoes the creation. The window gets WM_DESTROY as its second
    // message and CreateWindow returns 0. The answer stays in force until the next SetUp resets
    // it.
    gCreateAnswer = -1;
    EXPECT_EQ(CreateWindow("TestRecorder", "", WS_CHILD, 0, 0, 1, 1, top, 1, 0, nullptr), 0);
    EXPECT_EQ(win16::liveWindowCount(), before);
    EXPECT_TRUE(win16::childWindows(top).empty());
    ASSERT_EQ(gMessages.size(), 2u);
    EXPECT_EQ(gMessages[1].msg, WM_DESTROY);
}

TEST_F(Win16Windows, IdsStylesAndRectangles)
{
    HWND top = make(0, 0, "", WS_OVERLAPPED, "TestRecorder", 100, 200, 300, 150);
    HWND panel = make(top, 0, "", WS_CHILD, "TestRecorder", 10, 20, 200, 100);
    HWND item = make(panel, 42, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "TestRecorder", 5, 6, 30, 40);
    EXPECT_EQ(GetWindowWord(item, GWW_ID), 42);
    EXPECT_EQ(GetDlgItem(panel, 42), item);
    EXPECT_EQ(GetDlgItem(top, 42), 0);  // direct children only
    EXPECT_EQ(GetWindowLong(item, GWL_STYLE), static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    // SetWindowLong returns the style it replaces, so the old value is expected here and the new
    // one on the next line.
    EXPECT_EQ(SetWindowLong(item, GWL_STYLE, WS_CHILD), static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    EXPECT_EQ(GetWindowLong(item, GWL_STYLE), static_cast<LONG>(WS_CHILD));

    RECT rc;
    // The client rectangle starts at 0, 0 and has the full window size, as these windows have no
    // border or caption area.
    GetClientRect(item, &rc);
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<int>{0, 0, 30, 40}));
    // Screen coordinates add up the offsets of the ancestors: left is 100 + 10 + 5 = 115 and top
    // is 200 + 20 + 6 = 226. Adding the size of 30 by 40 gives 145 and 266.
    GetWindowRect(item, &rc);
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<int>{115, 226, 145, 266}));
    // The new position is relative to the parent and may be negative: 100 + 10 - 5 = 105 on the
    // left, and 105 + 8 = 113 on the right.
    EXPECT_TRUE(MoveWindow(item, -5, 0, 8, 9, 0));
    GetWindowRect(item, &rc);
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<int>{105, 220, 113, 229}));
    GetClientRect(item, &rc);
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<int>{0, 0, 8, 9}));
}

TEST_F(Win16Windows, EnableWindowKeepsDisabledStyleInStep)
{
    HWND top = make(0, 0);
    HWND item = make(top, 1);
    gMessages.clear();
    // The result tells whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_EQ(EnableWindow(item, 0), 0);  // was enabled
    EXPECT_FALSE(IsWindowEnabled(item));
    EXPECT_NE(GetWindowLong(item, GWL_STYLE) & WS_DISABLED, 0);
    EXPECT_NE(EnableWindow(item, 0), 0);  // already disabled: no WM_ENABLE
    EXPECT_NE(EnableWindow(item, 1), 0);
    EXPECT_TRUE(IsWindowEnabled(item));
    EXPECT_EQ(GetWindowLong(item, GWL_STYLE) & WS_DISABLED, 0);
    // Three calls give two messages, because the repeated disable changed nothing.
    EXPECT_EQ(gMessages, (std::vector<Msg>{{item, WM_ENABLE, 0, 0}, {item, WM_ENABLE, 1, 0}}));

    // Writing the style bit directly disables the window as well, so the next EnableWindow reports
    // it as having been disabled.
    SetWindowLong(item, GWL_STYLE, WS_CHILD | WS_DISABLED);
    EXPECT_FALSE(IsWindowEnabled(item));
    EXPECT_NE(EnableWindow(item, 1), 0);

    const auto& j = win16::journal();
    // The journal records calls and not changes: the repeated disable is included, while
    // SetWindowLong adds no entry.
    ASSERT_EQ(j.size(), 4u);
    for (size_t i = 0; i < j.size(); ++i) {
        EXPECT_EQ(j[i].call, win16::JournalEntry::Call::EnableWindow);
        EXPECT_EQ(j[i].hwnd, item);
    }
    EXPECT_EQ((std::vector<int>{j[0].arg, j[1].arg, j[2].arg, j[3].arg}), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(Win16Windows, DestroyWindowTakesChildrenAndFocusWithIt)
{
    HWND top = make(0, 0);
    HWND panel = make(top, 1);
    HWND a = make(panel, 2);
    HWND b = make(a, 3);
    HWND sibling = make(top, 4);
    // The focus sits two levels below the window to be destroyed, so losing it shows that the
    // whole subtree is examined.
    SetFocus(b);
    gMessages.clear();
    win16::clearJournal();

    EXPECT_TRUE(DestroyWindow(panel));
    // WM_DESTROY reaches a parent before its children, and the focused window gets no WM_KILLFOCUS
    // on the way.
    EXPECT_EQ(gMessages, (std::vector<Msg>{{panel, WM_DESTROY, 0, 0}, {a, WM_DESTROY, 0, 0}, {b, WM_DESTROY, 0, 0}}));
    for (HWND gone : {panel, a, b}) EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(sibling));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(win16::childWindows(top), std::vector<HWND>{sibling});
    // Only the window named in the call is journaled; the descendants that go with it add no
    // entries.
    ASSERT_EQ(win16::journal().size(), 1u);
    EXPECT_EQ(win16::journal()[0].call, win16::JournalEntry::Call::DestroyWindow);
    EXPECT_EQ(win16::journal()[0].hwnd, panel);

    // A stale handle stays dead: the next window gets another number.
    EXPECT_FALSE(DestroyWindow(panel));
    // The new window takes over the id of the destroyed one but not its handle, so an old handle
    // cannot reach it by accident.
    HWND fresh = make(top, 1);
    EXPECT_NE(fresh, panel);
    EXPECT_EQ(GetDlgItem(top, 1), fresh);
    EXPECT_EQ(SendMessage(panel, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(Win16Windows, HandlesOfAnotherKindAreRejected)
{
    HWND top = make(0, 0, "text");
    HBRUSH brush = GetStockObject(BLACK_BRUSH);
    HCURSOR cursor = LoadCursor(0, IDC_ARROW);
    // The brush and the cursor are live handles, so the window calls must check the kind as well
    // as whether the handle exists.
    for (HANDLE h : {HANDLE(brush), HANDLE(cursor), HANDLE(0)}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(GetWindowLong(h, GWL_STYLE), 0);
        EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(h));
    }
    SetFocus(top);
    // A refused SetFocus returns 0 and leaves the focus where it was.
    EXPECT_EQ(SetFocus(brush), 0);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_EQ(GetDC(cursor), 0);
}

TEST_F(Win16Windows, DialogProcedureComesFirstAndClassProcGetsWhatItLeaves)
{
    // A lambda that becomes a plain function pointer cannot capture locals, so the log is static.
    // It survives the test body and is cleared for repeated runs.
    static std::vector<UINT> seen;
    seen.clear();
    HWND panel = make(0, 0);
    DLGPROC dlg = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL {
        seen.push_back(msg);
        return msg == WM_USER ? 5 : 0;
    };
    win16::setDialogProc(panel, dlg);
    EXPECT_EQ(win16::dialogProc(panel), dlg);
    gMessages.clear();
    // A nonzero answer from the dialog procedure becomes the result, and the class procedure does
    // not see the message.
    EXPECT_EQ(SendMessage(panel, WM_USER, 0, 0), 5);
    EXPECT_TRUE(gMessages.empty());
    // The dialog procedure answers 0, so the message goes on to the class procedure with its
    // parameters unchanged.
    EXPECT_EQ(SendMessage(panel, WM_USER + 1, 3, 4), 0);
    EXPECT_EQ(gMessages, (std::vector<Msg>{{panel, WM_USER + 1, 3, 4}}));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
}

TEST_F(Win16Windows, TextIsBoundedAndGoesThroughMessages)
{
    HWND panel = make(0, 0);
    HWND item = make(panel, 30000, "Threshold");
    char buf[16];
    // The filler shows where writing stops: a size of 4 gives "Thr" and a terminator, and buf[4]
    // must still be 'x'.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetDlgItemText(panel, 30000, buf, 4), 3);
    EXPECT_STREQ(buf, "Thr");
    EXPECT_EQ(buf[4], 'x');
    // A size of 1 has room for the terminator alone, so the text is empty and the length is 0.
    EXPECT_EQ(GetDlgItemText(panel, 30000, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetDlgItemText(panel, 1234, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetWindowText(item, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "Threshold");
    EXPECT_EQ(SendMessage(item, WM_GETTEXTLENGTH, 0, 0), 9);

    gMessages.clear();
    // Setting an item's text sends one WM_SETTEXT to the item, so its window procedure could act
    // on the change.
    SetDlgItemText(panel, 30000, "Wind");
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].msg, WM_SETTEXT);
    EXPECT_EQ(GetWindowText(item, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "Wind");

    struct Case {
        UINT value;
        BOOL fSigned;
        const char* text;
    };
    // The signed flag decides how the 16-bit value is read: 65535 becomes 65535 - 65536 = -1 and
    // 32768 becomes -32768, while unsigned 65535 stays as it is.
    for (const Case& c :
         {Case{65535, 1, "-1"}, Case{65535, 0, "65535"}, Case{32768, 1, "-32768"}, Case{100, 1, "100"}}) {
        SetDlgItemInt(panel, 30000, c.value, c.fSigned);
        GetDlgItemText(panel, 30000, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.value << " signed " << c.fSigned;
    }

    // A token that is not live carries no text and changes nothing.
    SetWindowText(item, "kept");
    EXPECT_EQ(SendMessage(item, WM_SETTEXT, 0, 0x12345678), 0);
    GetWindowText(item, buf, sizeof buf);
    EXPECT_STREQ(buf, "kept");
    // A null text empties the window text.
    SetWindowText(item, nullptr);
    EXPECT_EQ(GetWindowText(item, buf, sizeof buf), 0);
}

TEST_F(Win16Windows, CheckRadioButtonSetsTheRangeInIdOrder)
{
    HWND panel = make(0, 0);
    // Created out of id order; 13 is missing; 14 lies outside the range.
    HWND b12 = make(panel, 12, "", WS_CHILD, "TestButton");
    make(panel, 10, "", WS_CHILD, "TestButton");
    make(panel, 14, "", WS_CHILD, "TestButton");
    make(panel, 11, "", WS_CHILD, "TestButton");
    // Button 12 starts checked so that clearing it is a real change; this setup call is then
    // removed from the log.
    SendMessage(b12, BM_SETCHECK, 1, 0);
    gChecks.clear();

    CheckRadioButton(panel, 10, 13, 11);
    // The buttons were created as 12, 10, 14, 11 but are visited by id. The chosen 11 gets 1 and
    // the others in the range get 0; the missing 13 is skipped and 14 is not touched.
    EXPECT_EQ(gChecks, (std::vector<std::pair<WORD, WPARAM>>{{10, 0}, {11, 1}, {12, 0}}));
    EXPECT_EQ(IsDlgButtonChecked(panel, 11), 1u);
    EXPECT_EQ(IsDlgButtonChecked(panel, 12), 0u);
    // An id without a window reads as unchecked instead of failing.
    EXPECT_EQ(IsDlgButtonChecked(panel, 13), 0u);
    EXPECT_EQ(SendDlgItemMessage(panel, 13, BM_GETCHECK, 0, 0), 0);
}

TEST_F(Win16Windows, SetCursorOfAChildIsOfferedToTheParent)
{
    // Static for the same reason as the log in the dialog procedure test: the procedure below
    // cannot capture.
    static std::vector<WPARAM> offered;
    offered.clear();
    HWND panel = make(0, 0);
    win16::setDialogProc(panel, [](HWND, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
        if (msg != WM_SETCURSOR) return 0;
        offered.push_back(wParam);
        // wParam carries the window under the cursor. The answer is 1 just when that window is its
        // parent's item 30000.
        return wParam == GetDlgItem(GetParent(wParam), 30000) ? 1 : 0;
    });
    HWND help = make(panel, 30000, "", WS_CHILD, "listbox");
    HWND other = make(panel, 1, "", WS_CHILD, "listbox");
    // The list box leaves the message to its parent, whose answer comes back as the result: 1
    // means that the parent dealt with the cursor.
    EXPECT_EQ(SendMessage(help, WM_SETCURSOR, help, MAKELPARAM(1, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(SendMessage(other, WM_SETCURSOR, other, MAKELPARAM(1, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(offered, (std::vector<WPARAM>{help, other}));
    // The panel's class procedure hands it on to nobody: it has no parent.
    EXPECT_EQ(SendMessage(panel, WM_SETCURSOR, panel, 0), 0);
    // The direct send was also seen by the dialog procedure, which declined it, making the third
    // entry after help and other.
    EXPECT_EQ(offered.size(), 3u);
}

TEST_F(Win16Windows, FocusMovesWithMessagesAndJournal)
{
    HWND top = make(0, 0);
    HWND a = make(top, 1);
    HWND b = make(top, 2);
    // SetFocus returns the previous focus window, and 0 here because none had it.
    EXPECT_EQ(SetFocus(a), 0);
    gMessages.clear();
    win16::clearJournal();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    // The window losing the focus is told first, and the two messages name the other window in
    // wParam.
    EXPECT_EQ(gMessages, (std::vector<Msg>{{a, WM_KILLFOCUS, b, 0}, {b, WM_SETFOCUS, a, 0}}));
    ASSERT_EQ(win16::journal().size(), 1u);
    EXPECT_EQ(win16::journal()[0].call, win16::JournalEntry::Call::SetFocus);
    EXPECT_EQ(win16::journal()[0].hwnd, b);
}

TEST_F(Win16Windows, InvalidateRectIsJournaledWithTheEraseFlag)
{
    HWND top = make(0, 0);
    InvalidateRect(top, nullptr, 1);
    InvalidateRect(top, nullptr, 0);
    const auto& j = win16::journal();
    // Two calls on the same window give two entries; they are not merged, and arg keeps the erase
    // flag of the call.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].call, win16::JournalEntry::Call::InvalidateRect);
    EXPECT_EQ((std::vector<int>{j[0].arg, j[1].arg}), (std::vector<int>{1, 0}));
}

TEST_F(Win16Windows, ClassRegistration)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TESTRECORDER";
    EXPECT_FALSE(RegisterClass(&wc));  // the name is taken, whatever its case
    wc.lpszClassName = "Transient";
    // The instance acts as the owner of the class and must be given again to unregister it.
    wc.hInstance = 0x0999;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w = make(0, 0, "", WS_OVERLAPPED, "transient");
    EXPECT_FALSE(UnregisterClass("Transient", 0x0999));  // a window is left
    DestroyWindow(w);
    // The window is gone by now, so the wrong owner is the one reason left for this refusal.
    EXPECT_FALSE(UnregisterClass("Transient", 0x0998));  // not the owner
    EXPECT_TRUE(UnregisterClass("TRANSIENT", 0x0999));
    // Once unregistered, the class name can no longer create windows.
    EXPECT_EQ(CreateWindow("Transient", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

}  // namespace
