/*
 * Tests brushes, device contexts, system colours, cursors, procedure instances and message boxes
 * of the 16-bit Windows layer. The tests make the API calls and then read back what the layer
 * holds through win16 functions such as brushInfo, dcColors and the journal of calls. The journal,
 * the current cursor, the message box handler and the count of live instances outlast a single
 * test, so each test clears, sets or reads its starting point first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/win16/host_api.h"

namespace {

TEST(Win16Gdi, StockBrushesHaveTheWindowsColours)
{
    struct Case {
        INT index;
        UINT style;
        COLORREF colour;
    };
    for (const Case& c :
         {Case{WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255)}, Case{LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192)},
          Case{GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128)}, Case{DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64)},
          Case{BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0)}, Case{NULL_BRUSH, BS_NULL, 0}}) {
        HBRUSH brush = GetStockObject(c.index);
        ASSERT_NE(brush, 0) << c.index;
        // Stock objects are shared: asking again gives the same handle and makes no new brush.
        EXPECT_EQ(GetStockObject(c.index), brush);
        LOGBRUSH lb{};
        EXPECT_EQ(GetObject(brush, sizeof lb, &lb), 8);
        // Copies: the packed fields cannot bind to references.
        const UINT style = lb.lbStyle;
        const COLORREF colour = lb.lbColor, info = win16::brushInfo(brush)->lbColor;
        EXPECT_EQ(style, c.style) << c.index;
        EXPECT_EQ(colour, c.colour) << c.index;
        EXPECT_EQ(info, c.colour);
        EXPECT_TRUE(DeleteObject(brush));  // a stock brush survives
        EXPECT_TRUE(win16::brushInfo(brush).has_value());
    }
    // The brushes have the indices 0 to 5; 6 and -1 lie just outside on either side.
    EXPECT_EQ(GetStockObject(6), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
}

TEST(Win16Gdi, GetObjectCopiesAtMostTheBufferAndOnlyForBrushes)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    unsigned char buf[12];
    std::memset(buf, 0xEE, sizeof buf);
    // Four bytes hold the 2-byte style and the first two bytes of the colour, red 1 and green 2.
    // Blue would be at index 4, which keeps the fill.
    EXPECT_EQ(GetObject(brush, 4, buf), 4);
    EXPECT_EQ(buf[0], BS_SOLID);
    EXPECT_EQ(buf[2], 1);
    EXPECT_EQ(buf[3], 2);
    EXPECT_EQ(buf[4], 0xEE);
    // The whole structure is 8 bytes, so the larger buffer is left alone from index 8 on.
    EXPECT_EQ(GetObject(brush, sizeof buf, buf), 8);
    EXPECT_EQ(buf[8], 0xEE);
    EXPECT_EQ(GetObject(brush, 0, buf), 0);
    EXPECT_EQ(GetObject(LoadCursor(0, IDC_ARROW), sizeof buf, buf), 0);
    EXPECT_EQ(GetObject(0, sizeof buf, buf), 0);

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(win16::brushInfo(brush).has_value());
    EXPECT_EQ(GetObject(brush, sizeof buf, buf), 0);
    // Unlike a stock brush, a created one is gone after the first delete, and a second delete
    // fails.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(LoadCursor(0, IDC_ARROW)));
}

TEST(Win16Gdi, DeviceContextColours)
{
    HDC hdc = GetDC(0);
    ASSERT_NE(hdc, 0);
    // The setters return the colour before, so the first calls show the defaults: black text on a
    // white background.
    EXPECT_EQ(SetTextColor(hdc, RGB(10, 20, 30)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(hdc, RGB(1, 1, 1)), RGB(10, 20, 30));
    EXPECT_EQ(SetBkColor(hdc, RGB(192, 192, 192)), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(hdc), RGB(1, 1, 1));
    const win16::DcColors c = win16::dcColors(hdc);
    EXPECT_EQ(c.text, RGB(1, 1, 1));
    EXPECT_EQ(c.background, RGB(192, 192, 192));
    HDC other = GetDC(0);
    EXPECT_NE(other, hdc);
    // Each context has its own colours, so the changes made to the first do not show in the
    // second.
    EXPECT_EQ(GetTextColor(other), RGB(0, 0, 0));
    EXPECT_EQ(ReleaseDC(0, hdc), 1);
    EXPECT_EQ(ReleaseDC(0, hdc), 0);
    EXPECT_EQ(ReleaseDC(0, other), 1);
    EXPECT_EQ(SetTextColor(hdc, RGB(9, 9, 9)), 0u);  // released: ignored
    EXPECT_EQ(GetDC(0x7FFF), 0);
}

TEST(Win16Gdi, SystemColoursAreTheWindows31Defaults)
{
    struct Case {
        INT index;
        COLORREF colour;
    };
    for (const Case& c : {Case{COLOR_WINDOW, RGB(255, 255, 255)}, Case{COLOR_WINDOWTEXT, RGB(0, 0, 0)},
                          Case{COLOR_BTNFACE, RGB(192, 192, 192)}, Case{COLOR_BTNSHADOW, RGB(128, 128, 128)},
                          Case{COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, Case{COLOR_WINDOWFRAME, RGB(0, 0, 0)},
                          Case{COLOR_BTNTEXT, RGB(0, 0, 0)}, Case{COLOR_GRAYTEXT, RGB(128, 128, 128)},
                          Case{COLOR_HIGHLIGHT, RGB(0, 0, 128)}, Case{COLOR_ACTIVECAPTION, RGB(0, 0, 128)}})
        EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
    // The failure value 0 is also black, so a caller cannot tell an unknown index from a black
    // colour.
    EXPECT_EQ(GetSysColor(21), 0u);
    EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(Win16Cursors, SystemCursorsAndSetCursor)
{
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    ASSERT_NE(arrow, 0);
    ASSERT_NE(wait, 0);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
    // Of the numbers tried, 32512 and 32514 are known and 32513 between them is not; a cursor
    // asked for by name is not found either.
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(32513)), 0);
    EXPECT_EQ(LoadCursor(0, "arrow"), 0);
    EXPECT_EQ(win16::cursorInfo(arrow)->id, 32512);
    EXPECT_EQ(win16::cursorInfo(wait)->module, 0);
    EXPECT_EQ(win16::cursorInfo(wait)->id, 32514);
    EXPECT_FALSE(win16::cursorInfo(GetStockObject(WHITE_BRUSH)).has_value());

    // Sets a known cursor before the journal is cleared, so the next call has a definite one to
    // return and this call is not counted.
    SetCursor(arrow);
    win16::clearJournal();
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(win16::currentCursor(), wait);
    EXPECT_EQ(SetCursor(GetStockObject(WHITE_BRUSH)), 0);  // not a cursor
    EXPECT_EQ(win16::currentCursor(), wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    const auto& j = win16::journal();
    // Three entries for three calls: the refused one with the brush is recorded as well.
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].call, win16::JournalEntry::Call::SetCursor);
    EXPECT_EQ(j[0].arg, wait);
    EXPECT_EQ(j[2].arg, arrow);
}

TEST(Win16ProcInstances, CountedAndFailable)
{
    // GetFocus only lends its address; it is not called through this pointer.
    FARPROC proc = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetFocus));
    const int before = win16::liveProcInstances();
    FARPROC a = MakeProcInstance(proc, 0x0101);
    FARPROC b = MakeProcInstance(proc, 0x0101);
    EXPECT_EQ(a, proc);
    EXPECT_EQ(win16::liveProcInstances(), before + 2);
    win16::failNextMakeProcInstance();
    EXPECT_EQ(MakeProcInstance(proc, 0x0101), nullptr);
    EXPECT_EQ(win16::liveProcInstances(), before + 2);
    EXPECT_NE(MakeProcInstance(proc, 0x0101), nullptr);  // only the next one fails
    FreeProcInstance(a);
    FreeProcInstance(b);
    // a, b and proc are the same address, so these three calls release a, b and the instance made
    // after the failure, from before + 3 back to before.
    FreeProcInstance(proc);
    EXPECT_EQ(win16::liveProcInstances(), before);
    FreeProcInstance(proc);  // unknown now: ignored
    FreeProcInstance(nullptr);
    EXPECT_EQ(win16::liveProcInstances(), before);
}

TEST(Win16MessageBox, HandlerSeesTextAndCaption)
{
    win16::clearJournal();
    auto old = win16::setMessageBoxHandler(nullptr);
    // Without a handler the box is answered with IDOK at once, and it still goes into the journal.
    EXPECT_EQ(MessageBox(0, "body", "title", MB_OK), static_cast<INT>(IDOK));
    std::string text, caption;
    UINT style = 0;
    // Starts at 1 so that the 0 expected later can only have come from the handler.
    HWND owner = 1;
    win16::setMessageBoxHandler([&](HWND o, std::string_view t, std::string_view c, UINT s) -> INT {
        owner = o;
        text = t;
        caption = c;
        style = s;
        return 7;
    });
    EXPECT_EQ(MessageBox(0, "Help text", "Wave", MB_TASKMODAL | MB_ICONINFORMATION), 7);
    EXPECT_EQ(text, "Help text");
    EXPECT_EQ(caption, "Wave");
    // MB_TASKMODAL is 0x2000 and MB_ICONINFORMATION 0x0040, together 0x2040.
    EXPECT_EQ(style, 0x2040u);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, 0), 7);
    EXPECT_EQ(text, "");
    // The handler refers to local variables of this test, so it must be replaced before they go
    // out of scope.
    win16::setMessageBoxHandler(old);
    const auto& j = win16::journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[1].call, win16::JournalEntry::Call::MessageBox);
    EXPECT_EQ(j[1].arg, 0x2040);
}

// A scoped handler holds for its scope only, nested or left by an
// exception, and nullptr silences the boxes inside it; messageBoxHandler()
// is the one that holds.
TEST(Win16MessageBox, AScopedHandlerGivesTheOneBeforeBack)
{
    std::string seen;
    // The name is copied into the returned handler, since the parameter ends with this call; seen
    // is shared by reference and collects the order of the calls.
    const auto handler = [&seen](std::string name) {
        return [&seen, name](HWND, std::string_view text, std::string_view, UINT) -> INT {
            seen += name + ":" + std::string(text) + " ";
            return 5;
        };
    };
    auto old = win16::setMessageBoxHandler(handler("outer"));
    {
        const win16::ScopedMessageBoxHandler inner(handler("inner"));
        MessageBox(0, "a", "", 0);
        {
            const win16::ScopedMessageBoxHandler unseen(nullptr);
            EXPECT_EQ(MessageBox(0, "b", "", 0), static_cast<INT>(IDOK));
        }
        MessageBox(0, "c", "", 0);
        // The silent scope has ended, so the handler returned here is "inner" again, called
        // directly without MessageBox.
        win16::messageBoxHandler()(0, "g", "", 0);
    }
    MessageBox(0, "d", "", 0);
    try {
        const win16::ScopedMessageBoxHandler thrown(handler("thrown"));
        MessageBox(0, "e", "", 0);
        // Unwinding destroys the scoped handler before the catch block runs, so box "f" reaches
        // "outer" again.
        throw std::runtime_error("way out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(MessageBox(0, "f", "", 0), 5);
    win16::setMessageBoxHandler(old);
    // "b" is absent because the null handler answered it without calling "inner".
    EXPECT_EQ(seen, "inner:a inner:c inner:g outer:d thrown:e outer:f ");
}

}  // namespace
