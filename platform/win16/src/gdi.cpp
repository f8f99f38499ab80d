// Brushes, device contexts and the system colours.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/win16/src/world.h"

using namespace win16::detail;

namespace win16::detail {

// The zero test comes first because zero stands for no brush, so it can't match even if the stock
// table holds an empty slot.
bool isStockBrush(HBRUSH brush)
{
    const auto& stock = world().stockBrushes;
    return brush != 0 && std::find(stock.begin(), stock.end(), brush) != stock.end();
}

}  // namespace win16::detail

// The index is tested for a negative value before the cast to size_t, which would otherwise turn
// it into a huge number. The returned handle is shared, and DeleteObject leaves it alive.
HGDIOBJ GetStockObject(INT fnObject)
{
    const auto& stock = world().stockBrushes;
    if (fnObject < 0 || static_cast<size_t>(fnObject) >= stock.size()) return 0;
    return stock[static_cast<size_t>(fnObject)];
}

// A brush is a handle plus a record in the brushes table under the same value. GetObject and
// brushInfo look the record up with at(), so the two must be created and removed together.
HBRUSH CreateSolidBrush(COLORREF clrref)
{
    World& w = world();
    HBRUSH brush = w.handles.issue(Kind::Brush);
    if (brush == 0) return 0;
    LOGBRUSH lb{};
    lb.lbStyle = BS_SOLID;
    lb.lbColor = clrref;
    w.brushes[brush] = lb;
    return brush;
}

BOOL DeleteObject(HGDIOBJ hgdiobj)
{
    World& w = world();
    if (!w.handles.is(hgdiobj, Kind::Brush)) return 0;
    // Reports success without touching the table, so a plug-in may delete whatever brush it was
    // given and later users of the stock brush still find it.
    if (isStockBrush(hgdiobj)) return 1;  // stock objects are never deleted
    w.brushes.erase(hgdiobj);
    w.handles.release(hgdiobj);
    return 1;
}

INT GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void* lpvObject)
{
    World& w = world();
    if (lpvObject == nullptr || cbBuffer < 1 || !w.handles.is(hgdiobj, Kind::Brush)) return 0;
    const LOGBRUSH& lb = w.brushes.at(hgdiobj);
    // Copies no more than the caller's buffer holds and returns that count: a cbBuffer of 4 yields
    // the first 4 bytes and the result 4, while a larger one than the record yields sizeof lb.
    const size_t n = std::min<size_t>(static_cast<size_t>(cbBuffer), sizeof lb);
    std::memcpy(lpvObject, &lb, n);
    return static_cast<INT>(n);
}

// Every successful call issues a new context with its own colours. A zero hwnd is accepted, but a
// nonzero one must name an existing window.
HDC GetDC(HWND hwnd)
{
    World& w = world();
    if (hwnd != 0 && w.window(hwnd) == nullptr) return 0;
    HDC hdc = w.handles.issue(Kind::Dc);
    if (hdc != 0) w.dcs[hdc] = DcObject{hwnd};
    return hdc;
}

INT ReleaseDC(HWND hwnd, HDC hdc)
{
    World& w = world();
    auto it = w.dcs.find(hdc);
    // The window must be the one given to GetDC; a mismatch leaves the context alive and returns
    // 0.
    if (!w.handles.is(hdc, Kind::Dc) || it == w.dcs.end() || it->second.window != hwnd) return 0;
    w.dcs.erase(it);
    w.handles.release(hdc);
    return 1;
}

// The pointer refers to the table entry itself, so setters change the context in place. Don't keep
// it past ReleaseDC, which erases the entry.
static DcObject* dc(HDC hdc)
{
    World& w = world();
    if (!w.handles.is(hdc, Kind::Dc)) return nullptr;
    auto it = w.dcs.find(hdc);
    return it == w.dcs.end() ? nullptr : &it->second;
}

COLORREF SetTextColor(HDC hdc, COLORREF clrref)
{
    DcObject* d = dc(hdc);
    // Stores the new colour and returns the previous one, so a caller can restore it later. An
    // invalid context gives 0, which is also the value of black.
    return d ? std::exchange(d->text, clrref) : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF clrref)
{
    DcObject* d = dc(hdc);
    return d ? std::exchange(d->background, clrref) : 0;
}

COLORREF GetTextColor(HDC hdc)
{
    DcObject* d = dc(hdc);
    return d ? d->text : 0;
}

COLORREF GetBkColor(HDC hdc)
{
    DcObject* d = dc(hdc);
    return d ? d->background : 0;
}

COLORREF GetSysColor(INT nIndex)
{
    // The default colour scheme of Windows 3.1, by COLOR_* index.
    static constexpr COLORREF scheme[] = {
        RGB(192, 192, 192),  // COLOR_SCROLLBAR
        RGB(192, 192, 192),  // COLOR_BACKGROUND
        RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
        RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
        RGB(255, 255, 255),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
        RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
        RGB(255, 255, 255),  // COLOR_APPWORKSPACE
        RGB(0, 0, 128),      // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    };
    // An index outside the table gives 0, the same value as a black entry.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= std::size(scheme)) return 0;
    return scheme[nIndex];
}

namespace win16 {

// Returns a copy, so the result stays usable after the brush is deleted.
std::optional<LOGBRUSH> brushInfo(HBRUSH brush)
{
    World& w = world();
    if (!w.handles.is(brush, Kind::Brush)) return std::nullopt;
    return w.brushes.at(brush);
}

DcColors dcColors(HDC hdc)
{
    DcObject* d = dc(hdc);
    return d ? DcColors{d->text, d->background} : DcColors{0, 0};
}

}  // namespace win16
