// Window classes, windows and their messages.
#include <algorithm>

#include "platform/win16/src/world.h"

using namespace win16::detail;
using win16::JournalEntry;

namespace {

// A parent of 0, or one no longer live, makes the lookup fail, so the handle is taken out of the
// top-level list instead. A handle that is not in the list is no error.
void unlinkFromParent(World& w, HWND hwnd, HWND parent)
{
    std::vector<HWND>* list = &w.topLevel;
    if (Window* p = w.window(parent)) list = &p->children;
    std::erase(*list, hwnd);
}

}  // namespace

namespace win16::detail {

// Takes down a window and everything below it. For A with children B and C, WM_DESTROY goes to A,
// B, C, while the entries vanish in the order B, C, A, so a child can still reach its parent
// during its own WM_DESTROY. The flag makes a nested call for the same window return at once, so a
// procedure that calls DestroyWindow on itself while handling WM_DESTROY gets no second message.
void destroyWindowTree(HWND hwnd)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr || win->destroying) return;
    win->destroying = true;
    // The window first, then its children, as Windows does.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The procedure ran arbitrary code, so the old pointer may be stale and the window is looked
    // up again, as it is after the children.
    win = w.window(hwnd);
    // The list is copied because each child unlinks itself from win->children as it goes, which
    // would upset a loop over the original.
    const std::vector<HWND> children = win ? win->children : std::vector<HWND>{};
    for (HWND child : children) destroyWindowTree(child);
    win = w.window(hwnd);
    if (win == nullptr) return;
    // The parent is read from the entry, so unlinking has to come before the erase. The focus is
    // dropped without a WM_KILLFOCUS, since the window has already had its last message.
    unlinkFromParent(w, hwnd, win->parent);
    if (w.focus == hwnd) w.focus = 0;
    std::erase_if(w.dcs, [hwnd](const auto& dc) { return dc.second.window == hwnd; });
    w.windows.erase(hwnd);
    w.handles.release(hwnd);
}

}  // namespace win16::detail

// ---- classes ---------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* lpwc)
{
    // An integer resource name is a small number in pointer form, so it must be ruled out before
    // the first character is read.
    if (lpwc == nullptr || lpwc->lpfnWndProc == nullptr || lpwc->lpszClassName == nullptr ||
        IS_INTRESOURCE(lpwc->lpszClassName) || lpwc->lpszClassName[0] == '\0')
        return 0;
    World& w = world();
    // Names are compared without case: once "Gauge" is registered, "GAUGE" is refused as a
    // duplicate. The original spelling is kept in cls.name for GetClassName.
    std::string key = foldCase(lpwc->lpszClassName);
    if (w.classes.contains(key)) return 0;
    WindowClass cls;
    cls.name = lpwc->lpszClassName;
    cls.style = lpwc->style;
    cls.proc = lpwc->lpfnWndProc;
    cls.instance = lpwc->hInstance;
    cls.cursor = lpwc->hCursor;
    cls.background = lpwc->hbrBackground;
    w.classes.emplace(std::move(key), std::move(cls));
    return 1;
}

BOOL UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance)
{
    if (lpszClassName == nullptr || IS_INTRESOURCE(lpszClassName)) return 0;
    World& w = world();
    const std::string key = foldCase(lpszClassName);
    auto it = w.classes.find(key);
    if (it == w.classes.end() || it->second.instance != hInstance) return 0;
    // A class with windows left cannot go: their procedure would be lost.
    for (const auto& [hwnd, win] : w.windows)
        if (win.className == key) return 0;
    w.classes.erase(it);
    return 1;
}

INT GetClassName(HWND hwnd, LPSTR lpszClassName, INT cchClassName)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    auto it = w.classes.find(win->className);
    return copyBounded(it == w.classes.end() ? std::string_view{} : it->second.name, lpszClassName, cchClassName);
}

WORD GetClassWord(HWND hwnd, INT nOffset)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    auto it = w.classes.find(win->className);
    if (it == w.classes.end()) return 0;
    switch (nOffset) {
    case GCW_HBRBACKGROUND: return it->second.background;
    default: return 0;
    }
}

// ---- windows ---------------------------------------------------------------

HWND CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x, INT y, INT nWidth, INT nHeight,
                  HWND hwndParent, WORD wId, HINSTANCE hInstance, void* lpvParam)
{
    if (lpszClassName == nullptr || IS_INTRESOURCE(lpszClassName)) return 0;
    World& w = world();
    const std::string key = foldCase(lpszClassName);
    auto cls = w.classes.find(key);
    if (cls == w.classes.end()) return 0;
    // The parent is checked before a handle is issued, so this failure has nothing to give back.
    if (hwndParent != 0 && w.window(hwndParent) == nullptr) return 0;
    HWND hwnd = w.handles.issue(Kind::Window);
    if (hwnd == 0) return 0;

    Window win;
    win.className = key;
    // The procedure is copied into the window, so messages are dispatched without looking at the
    // class again.
    win.proc = cls->second.proc;
    win.parent = hwndParent;
    win.id = wId;
    win.style = dwStyle;
    win.instance = hInstance;
    win.text = lpszWindowName && !IS_INTRESOURCE(lpszWindowName) ? lpszWindowName : "";
    win.x = x;
    win.y = y;
    win.width = std::max<INT>(nWidth, 0);
    win.height = std::max<INT>(nHeight, 0);
    win.createParam = lpvParam;
    // The window is stored and linked before WM_CREATE goes out, so its procedure can already use
    // the handle, set text or create children under it.
    w.windows.emplace(hwnd, std::move(win));
    if (Window* parent = w.window(hwndParent))
        parent->children.push_back(hwnd);
    else
        w.topLevel.push_back(hwnd);

    // The creation parameter stays inside: a native pointer does not fit lParam.
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        // A refused creation takes the full destruction path, so the procedure also receives
        // WM_DESTROY and any children it made go too.
        destroyWindowTree(hwnd);
        return 0;
    }
    // The procedure may have destroyed the window during WM_CREATE without answering -1; the
    // caller then gets 0 rather than a dead handle.
    return w.window(hwnd) ? hwnd : 0;
}

// The call is journaled before the handle is checked, so calls on dead handles show up as well.
// Children taken down along with the window get no entry of their own.
BOOL DestroyWindow(HWND hwnd)
{
    World& w = world();
    w.record(JournalEntry::Call::DestroyWindow, hwnd, 0);
    if (w.window(hwnd) == nullptr) return 0;
    destroyWindowTree(hwnd);
    return 1;
}

BOOL IsWindow(HWND hwnd)
{
    return world().window(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd)
{
    Window* win = world().window(hwnd);
    return win ? win->parent : 0;
}

// Delivers synchronously, the dialog procedure first. Its 0 means "not handled" and passes the
// same message on to the window procedure, or to DefWindowProc if there is none. Callers must look
// their Window pointers up again afterwards, because a procedure may destroy windows.
LRESULT SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    if (DLGPROC dlg = win->dialogProc) {
        // A dialog procedure answers 16 bits; handles (WM_CTLCOLOR) are unsigned.
        const BOOL handled = dlg(hwnd, uMsg, wParam, lParam);
        // Going through WORD keeps the high bit from spreading: a brush handle 0xC123 returns as
        // 49443, not as -16093.
        if (handled != 0) return static_cast<WORD>(handled);
        win = w.window(hwnd);  // the dialog procedure may have destroyed it
        if (win == nullptr) return 0;
    }
    WNDPROC proc = win->proc;
    return proc ? proc(hwnd, uMsg, wParam, lParam) : DefWindowProc(hwnd, uMsg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    switch (uMsg) {
    case WM_SETTEXT: {
        const void* text = win16::paramPointer(lParam);
        if (lParam != 0 && text == nullptr) return 0;  // not a live pointer token
        // A zero lParam is a valid request that empties the text; the text is copied, so the token
        // need not outlive the message.
        win->text = text ? static_cast<const char*>(text) : "";
        return 1;
    }
    case WM_GETTEXT: {
        void* buffer = win16::paramPointer(lParam);
        // A wParam of 65535 is cut to 32767 so that the count cannot turn negative as an INT. A
        // null or unknown buffer token yields 0.
        return copyBounded(win->text, static_cast<LPSTR>(buffer), static_cast<INT>(std::min<WORD>(wParam, 0x7FFF)));
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(win->text.size());
    case WM_SETCURSOR:
        // A child offers the choice of cursor to its parent first.
        if (win->parent != 0) return SendMessage(win->parent, WM_SETCURSOR, wParam, lParam);
        // The offer climbs one parent at a time through SendMessage, so each ancestor's procedure
        // can answer; 0 means it reached the top unclaimed.
        return 0;
    default: return 0;
    }
}

LONG GetWindowLong(HWND hwnd, INT nOffset)
{
    Window* win = world().window(hwnd);
    if (win == nullptr || nOffset != GWL_STYLE) return 0;
    return static_cast<LONG>(win->style);
}

// Replaces the whole style, WS_DISABLED included, and sends no WM_ENABLE; EnableWindow is the call
// that notifies.
LONG SetWindowLong(HWND hwnd, INT nOffset, LONG lNewLong)
{
    Window* win = world().window(hwnd);
    if (win == nullptr || nOffset != GWL_STYLE) return 0;
    const LONG old = static_cast<LONG>(win->style);
    win->style = static_cast<DWORD>(lNewLong);
    return old;
}

WORD GetWindowWord(HWND hwnd, INT nOffset)
{
    Window* win = world().window(hwnd);
    if (win == nullptr) return 0;
    switch (nOffset) {
    case GWW_ID: return win->id;
    case GWW_HINSTANCE: return win->instance;
    default: return 0;
    }
}

void GetClientRect(HWND hwnd, LPRECT lprc)
{
    if (lprc == nullptr) return;
    *lprc = RECT{0, 0, 0, 0};
    if (Window* win = world().window(hwnd)) {
        lprc->right = win->width;
        lprc->bottom = win->height;
    }
}

void GetWindowRect(HWND hwnd, LPRECT lprc)
{
    if (lprc == nullptr) return;
    *lprc = RECT{0, 0, 0, 0};
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return;
    // Positions are relative to the parent, so they are summed up the chain, in 32 bits to wrap
    // only once at the end. A child at 10000 in a parent at 30000 has left 40000, stored as
    // -25536; with width 100, right is -25436.
    int32_t left = win->x, top = win->y;
    for (Window* p = w.window(win->parent); p != nullptr; p = w.window(p->parent)) {
        left += p->x;
        top += p->y;
    }
    // Screen coordinates are 16-bit: wrapped on purpose, as on Windows.
    lprc->left = static_cast<int16_t>(left);
    lprc->top = static_cast<int16_t>(top);
    lprc->right = static_cast<int16_t>(left + win->width);
    lprc->bottom = static_cast<int16_t>(top + win->height);
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT nWidth, INT nHeight, BOOL fRepaint)
{
    World& w = world();
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    win->x = x;
    win->y = y;
    win->width = std::max<INT>(nWidth, 0);
    win->height = std::max<INT>(nHeight, 0);
    if (fRepaint) InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

BOOL EnableWindow(HWND hwnd, BOOL fEnable)
{
    World& w = world();
    w.record(JournalEntry::Call::EnableWindow, hwnd, fEnable);
    Window* win = w.window(hwnd);
    if (win == nullptr) return 0;
    const bool wasDisabled = (win->style & WS_DISABLED) != 0;
    const bool disable = fEnable == 0;
    if (disable)
        win->style |= WS_DISABLED;
    else
        win->style &= ~static_cast<DWORD>(WS_DISABLED);
    // Only a real change is announced: enabling a disabled window sends WM_ENABLE with 1 and
    // returns 1, and a repeat sends nothing and returns 0. The old state sits in a local because
    // win may be gone after the message.
    if (wasDisabled != disable) SendMessage(hwnd, WM_ENABLE, disable ? 0 : 1, 0);
    return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* win = world().window(hwnd);
    return win != nullptr && (win->style & WS_DISABLED) == 0;
}

void InvalidateRect(HWND hwnd, const RECT*, BOOL fErase)
{
    // Nothing is drawn; the journal is what tests look at.
    world().record(JournalEntry::Call::InvalidateRect, hwnd, fErase);
}

HWND GetFocus(void)
{
    return world().focus;
}

HWND SetFocus(HWND hwnd)
{
    World& w = world();
    w.record(JournalEntry::Call::SetFocus, hwnd, 0);
    const HWND previous = w.focus;
    // A dead handle leaves the focus where it was, whereas 0 is valid and clears it.
    if (hwnd != 0 && w.window(hwnd) == nullptr) return 0;
    if (hwnd == previous) return previous;
    // The focus is set before either message, so a handler sees the new state. If A loses it to B
    // and A's WM_KILLFOCUS handler calls SetFocus(C), the check below finds C and B gets no
    // WM_SETFOCUS.
    w.focus = hwnd;
    if (previous != 0) SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
    // The old focus may have moved it on while losing it.
    if (hwnd != 0 && w.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, previous, 0);
    return previous;
}

INT GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax)
{
    if (lpsz == nullptr || cbMax < 1) return 0;
    // Cleared first, so a dead window or a procedure that writes nothing leaves an empty string.
    lpsz[0] = '\0';
    win16::PointerParam buffer(lpsz);
    const LRESULT n = SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbMax), buffer.lParam());
    // A window procedure can return any number, so it is held to what fits: at most 9 for a cbMax
    // of 10.
    return static_cast<INT>(std::clamp<LRESULT>(n, 0, cbMax - 1));
}

void SetWindowText(HWND hwnd, LPCSTR lpsz)
{
    win16::PointerParam text(lpsz);
    SendMessage(hwnd, WM_SETTEXT, 0, text.lParam());
}

// ---- introspection -----------------------------------------------------------

namespace win16 {

// Returns a copy, so a caller may destroy windows while walking it; 0 asks for the top-level
// windows.
std::vector<HWND> childWindows(HWND parent)
{
    World& w = world();
    if (parent == 0) return w.topLevel;
    Window* win = w.window(parent);
    return win ? win->children : std::vector<HWND>{};
}

WNDPROC windowProc(HWND hwnd)
{
    Window* win = world().window(hwnd);
    return win ? win->proc : nullptr;
}

void setDialogProc(HWND hwnd, DLGPROC proc)
{
    if (Window* win = world().window(hwnd)) win->dialogProc = proc;
}

DLGPROC dialogProc(HWND hwnd)
{
    Window* win = world().window(hwnd);
    return win ? win->dialogProc : nullptr;
}

int liveWindowCount()
{
    return static_cast<int>(world().windows.size());
}

}  // namespace win16
