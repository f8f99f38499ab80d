/*
 * Gives out and takes back handle numbers, and builds the single World on its first use with the
 * stock brushes, two cursors and two control classes already in it. Lookups test a handle's kind
 * before they search the map of its objects, so a stale or foreign handle ends as null. The public
 * calls below keep their state in that same World: pointers registered under numeric message
 * parameters, the message box handler, and the journal that MessageBox appends to.
 */
#include "platform/win16/src/world.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace win16::detail {

WORD HandleTable::issue(Kind kind)
{
    // 0xFF00 numbers, so the loop tries each one once before it gives up with 0. As next_ starts
    // at 0xFF, the first handle is 0x100; after 0xFFFF the search goes on at 0x100 again.
    const unsigned span = 0x10000u - kFirst;
    for (unsigned tries = 0; tries < span; ++tries) {
        next_ = next_ == 0xFFFF ? kFirst : static_cast<WORD>(next_ + 1);
        if (kinds_[next_] == Kind::Free) {
            kinds_[next_] = kind;
            return next_;
        }
    }
    return 0;  // every handle is live
}

// Frees the number only: the object's map entry is left to the caller, and next_ does not move
// back, so the number is not reissued at once.
void HandleTable::release(WORD handle)
{
    if (handle != 0) kinds_[handle] = Kind::Free;
}

static LRESULT standardControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

World::World()
{
    // Indexed by stock brush number; the last entry only fills the NULL_BRUSH slot, whose style is
    // BS_NULL.
    const COLORREF stockColours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                     RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
    for (size_t i = 0; i < stockBrushes.size(); ++i) {
        HBRUSH brush = handles.issue(Kind::Brush);
        LOGBRUSH lb{};
        lb.lbStyle = i == NULL_BRUSH ? BS_NULL : BS_SOLID;
        lb.lbColor = stockColours[i];
        brushes[brush] = lb;
        stockBrushes[i] = brush;
    }
    arrow = handles.issue(Kind::Cursor);
    cursors[arrow] = {0, 32512};
    wait = handles.issue(Kind::Cursor);
    cursors[wait] = {0, 32514};
    current = arrow;
    // The names are already in lower case, as the keys of the class table must be.
    for (const char* name : {"listbox", "combobox"}) {
        WindowClass cls;
        cls.name = name;
        cls.proc = standardControlProc;
        classes[name] = cls;
    }
}

World& world()
{
    static World instance;
    return instance;
}

// The pointer stays good while other windows come and go, but not once this window's own entry is
// erased.
Window* World::window(HWND hwnd)
{
    if (!handles.is(hwnd, Kind::Window)) return nullptr;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : &it->second;
}

Module* World::module(HINSTANCE instance)
{
    if (!handles.is(instance, Kind::Instance)) return nullptr;
    auto it = modules.find(instance);
    return it == modules.end() ? nullptr : &it->second;
}

std::string foldCase(std::string_view text)
{
    std::string out(text);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

INT copyBounded(std::string_view text, LPSTR buffer, INT cb)
{
    if (buffer == nullptr || cb < 1) return 0;
    // One byte is kept for the NUL: "abcdef" with cb 4 stores "abc" and returns 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(cb) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return static_cast<INT>(n);
}

}  // namespace win16::detail

namespace win16 {
using namespace detail;

PointerParam::PointerParam(const void* pointer)
{
    if (pointer == nullptr) return;
    World& w = world();
    // Numbers stay above 16 bits and positive; after a wrap, those still registered are skipped.
    do {
        w.nextPointerParam = w.nextPointerParam >= 0x7FFFFFFF ? 0x10000 : w.nextPointerParam + 1;
    } while (w.pointerParams.contains(w.nextPointerParam));
    lParam_ = w.nextPointerParam;
    w.pointerParams[lParam_] = const_cast<void*>(pointer);
}

PointerParam::~PointerParam()
{
    if (lParam_ != 0) world().pointerParams.erase(lParam_);
}

void* paramPointer(LPARAM lParam)
{
    const World& w = world();
    auto it = w.pointerParams.find(lParam);
    return it == w.pointerParams.end() ? nullptr : it->second;
}

const std::vector<JournalEntry>& journal()
{
    return world().journal;
}
void clearJournal()
{
    world().journal.clear();
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(world().messageBoxHandler, std::move(handler));
}

const MessageBoxHandler& messageBoxHandler()
{
    return world().messageBoxHandler;
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler handler)
    : previous_(setMessageBoxHandler(std::move(handler)))
{
}

// Scopes must end in reverse order of their start, or an outdated handler is put back.
ScopedMessageBoxHandler::~ScopedMessageBoxHandler()
{
    setMessageBoxHandler(std::move(previous_));
}

}  // namespace win16

INT MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle)
{
    auto& w = win16::detail::world();
    // Recorded first, so the journal also shows calls that no handler answers.
    w.record(win16::JournalEntry::Call::MessageBox, hwndParent, fuStyle);
    if (!w.messageBoxHandler) return IDOK;
    // A copy: the handler may install another one while it runs.
    auto handler = w.messageBoxHandler;
    return handler(hwndParent, lpszText ? lpszText : "", lpszTitle ? lpszTitle : "", fuStyle);
}
