// Cursors: the two system cursors and the modules' group cursor resources.
#include <utility>

#include "platform/win16/src/world.h"

using namespace win16::detail;

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpszCursor)
{
    World& w = world();
    // A resource id travels as a pointer whose value is the id itself, so a real string pointer is
    // turned away here.
    if (!IS_INTRESOURCE(lpszCursor)) return 0;  // named cursors are not used
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpszCursor));
    if (hInstance == 0) {
        if (id == 32512) return w.arrow;
        if (id == 32514) return w.wait;
        return 0;
    }
    Module* m = w.module(hInstance);
    if (m == nullptr) return 0;
    // Loading the same resource again answers the handle issued the first time, so repeated calls
    // do not use up handles.
    for (const auto& [handle, cursor] : w.cursors)
        if (cursor.module == hInstance && cursor.id == id) return handle;
    if (FindResource(hInstance, MAKEINTRESOURCE(id), RT_GROUP_CURSOR) == 0) return 0;
    HCURSOR handle = w.handles.issue(Kind::Cursor);
    // Nothing is stored when no handle could be issued, because 0 means no cursor.
    if (handle != 0) w.cursors[handle] = {hInstance, id};
    return handle;
}

HCURSOR SetCursor(HCURSOR hcur)
{
    World& w = world();
    // Recorded before the test below, so the journal also shows calls that change nothing. A
    // handle of 0 passes that test and leaves no current cursor.
    w.record(win16::JournalEntry::Call::SetCursor, 0, hcur);
    if (hcur != 0 && !w.handles.is(hcur, Kind::Cursor)) return 0;  // not a cursor: nothing changes
    return std::exchange(w.current, hcur);
}

namespace win16 {

HCURSOR currentCursor()
{
    return world().current;
}

std::optional<CursorInfo> cursorInfo(HCURSOR cursor)
{
    World& w = world();
    // Tested first because `at` throws for a handle that has no entry.
    if (!w.handles.is(cursor, Kind::Cursor)) return std::nullopt;
    const CursorObject& c = w.cursors.at(cursor);
    return CursorInfo{c.module, c.id};
}

}  // namespace win16
