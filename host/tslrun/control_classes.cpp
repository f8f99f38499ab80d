/*
 * Gives each panel control its window class and keeps the controls' state in one map keyed by
 * window handle. registerControlClasses has to run before such windows are created. WM_CREATE then
 * adds a default ControlState, initControl fills it from the template item, later messages read or
 * change it, and WM_DESTROY removes it. One procedure template serves all the classes, with its
 * ClassCode argument choosing the messages that get special handling.
 */
#include "host/tslrun/control_classes.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include "host/tslrun/panel_api.h"

namespace tsl {
namespace {

// The map is built at the first call, so its use does not depend on the order in which files
// initialise their statics. Map nodes stay in place when others come and go, so a ControlState
// pointer holds until its own window's entry is erased.
std::map<HWND, ControlState>& states()
{
    static std::map<HWND, ControlState> all;
    return all;
}

// Reads a signed little-endian word with no length check; initControl tests the size first. The
// bytes 0xFE 0xFF give -2.
std::int16_t wordAt(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
}

std::int32_t longAt(std::span<const std::uint8_t> data, std::size_t at)
{
    // Each byte is made unsigned before the shift, since a plain int shifted by 24 could run into
    // its sign bit.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
        (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24));
}

LRESULT sliderMessage(HWND hwnd, ControlState& s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // The cast keeps a negative position within the low word: -5 is answered as 0xFFFB, which the
    // caller has to read as signed.
    case SLM_GETPOS: return static_cast<WORD>(s.position);
    case SLM_SETRANGE: {
        auto low = static_cast<std::int16_t>(LOWORD(lParam));
        auto high = static_cast<std::int16_t>(HIWORD(lParam));
        if (low > high) return 0;
        s.low = low;
        s.high = high;
        // A narrower range pulls the position along: a slider at 80 given the range 0 to 50 ends
        // at 50.
        s.position = std::clamp(s.position, s.low, s.high);
        return 1;
    }
    case SLM_SETPOS:
        s.position = std::clamp(static_cast<std::int16_t>(wParam), s.low, s.high);
        return static_cast<WORD>(s.position);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

template <ClassCode Code>
LRESULT controlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        ControlState fresh;
        fresh.code = Code;
        // Assignment also replaces an entry already under this handle, so each new window starts
        // from the defaults.
        states()[hwnd] = std::move(fresh);
        return 0;
    }
    case WM_DESTROY:
        states().erase(hwnd);
        if constexpr (Code == ClassCode::Panel) panelDestroyed(hwnd);
        return 0;
    default: break;
    }
    ControlState* s = controlState(hwnd);
    // There is no state before WM_CREATE or after WM_DESTROY; a message that comes then gets the
    // default handling.
    if (s == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
    if constexpr (Code == ClassCode::Slider) return sliderMessage(hwnd, *s, msg, wParam, lParam);
    if constexpr (isButtonClass(Code)) {
        if (msg == BM_GETCHECK) return s->checked ? BST_CHECKED : BST_UNCHECKED;
        if (msg == BM_SETCHECK) {
            s->checked = wParam != BST_UNCHECKED;
            return 0;
        }
    }
    if constexpr (Code == ClassCode::Swatch)
        if (msg == kSwatchGetColour) return static_cast<LRESULT>(s->colour);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct ClassEntry {
    ClassCode code;
    const char* name;
    WNDPROC proc;
};

constexpr std::array kClasses{
    ClassEntry{ClassCode::Panel, "TslPanel", controlProc<ClassCode::Panel>},
    ClassEntry{ClassCode::Frame, "TslFrame", controlProc<ClassCode::Frame>},
    ClassEntry{ClassCode::None, "TslSpacer", controlProc<ClassCode::None>},
    ClassEntry{ClassCode::PushButton, "TslPushButton", controlProc<ClassCode::PushButton>},
    ClassEntry{ClassCode::PictureButton, "TslPictureButton", controlProc<ClassCode::PictureButton>},
    ClassEntry{ClassCode::RadioButton, "TslRadioButton", controlProc<ClassCode::RadioButton>},
    ClassEntry{ClassCode::Text, "TslText", controlProc<ClassCode::Text>},
    ClassEntry{ClassCode::Swatch, "TslSwatch", controlProc<ClassCode::Swatch>},
    ClassEntry{ClassCode::Slider, "TslSlider", controlProc<ClassCode::Slider>},
};

// The bitmap resource, copied, and the size its header gives. A resource
// shorter than a BITMAPINFOHEADER, or one whose header is not that, is
// refused like a missing one.
bool loadBitmap(HINSTANCE instance, ControlState& s)
{
    HRSRC info = FindResource(instance, MAKEINTRESOURCE(s.bitmapId), RT_BITMAP);
    if (info == 0) return false;
    HGLOBAL handle = LoadResource(instance, info);
    if (handle == 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(handle));
    // The result is carried to the end instead of returned early, so that a refused header still
    // unlocks and frees the resource.
    bool ok = false;
    if (bytes != nullptr) {
        std::span<const std::uint8_t> all(bytes, SizeofResource(instance, info));
        constexpr std::size_t kInfoHeader = 40;
        // The first field of the header is the header's own size. Read as signed, a value with its
        // top bit set is negative and is refused too.
        if (all.size() >= kInfoHeader && longAt(all, 0) >= static_cast<std::int32_t>(kInfoHeader)) {
            s.bitmapWidth = longAt(all, 4);
            s.bitmapHeight = longAt(all, 8);
            // A negative height is accepted because it marks a bitmap whose rows are stored from
            // the top down.
            ok = s.bitmapWidth > 0 && s.bitmapHeight != 0;
            if (ok) s.bitmap.assign(all.begin(), all.end());
        }
        GlobalUnlock(handle);
    }
    FreeResource(handle);
    return ok;
}

}  // namespace

const char* windowClassName(ClassCode code)
{
    for (const auto& entry : kClasses)
        if (entry.code == code) return entry.name;
    return nullptr;
}

void registerControlClasses()
{
    static bool registered = false;
    if (registered) return;
    for (const auto& entry : kClasses) {
        WNDCLASS wc{};
        wc.lpfnWndProc = entry.proc;
        wc.lpszClassName = entry.name;
        // A system colour stands in for a class brush as its index plus one, so that index 0 is
        // not taken for no brush.
        wc.hbrBackground = entry.code == ClassCode::Panel ? static_cast<HBRUSH>(COLOR_BTNFACE + 1) : 0;
        RegisterClass(&wc);
    }
    registered = true;
}

ControlState* controlState(HWND hwnd)
{
    auto it = states().find(hwnd);
    return it == states().end() ? nullptr : &it->second;
}

bool initControl(HWND hwnd, const TemplateItem& item, HINSTANCE instance)
{
    // The window has to exist already, as its state is made by WM_CREATE.
    ControlState* s = controlState(hwnd);
    if (s == nullptr) return false;
    const auto& data = item.controlData;
    switch (item.classCode) {
    case ClassCode::Slider:
        // Words: 0, low, high, then three the slider does not use.
        if (data.size() < 6) return false;
        s->low = wordAt(data, 2);
        s->high = wordAt(data, 4);
        if (s->low > s->high) return false;
        s->position = s->low;
        return true;
    case ClassCode::Swatch:
        // 0xFFFF, then the colour as red, green, blue, 0 (twice; the first counts).
        if (data.size() < 6) return false;
        s->colour = RGB(data[2], data[3], data[4]);
        return true;
    case ClassCode::PictureButton:
        // Bitmap id, face width, face height, two zero words.
        if (data.size() < 6) return false;
        // The cast back to WORD undoes the sign wordAt gives, so ids from 0x8000 up keep their
        // value.
        s->bitmapId = static_cast<WORD>(wordAt(data, 0));
        s->faceWidth = wordAt(data, 2);
        s->faceHeight = wordAt(data, 4);
        return loadBitmap(instance, *s);
    default: return true;
    }
}

}  // namespace tsl
