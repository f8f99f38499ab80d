// What the host does with a panel that TSLRUN built, as a person would with
// the pointer, and what it may read back: clicks, slider drags, painting
// (WM_CTLCOLOR), the pointer over a window (WM_SETCURSOR), each control's
// state and the panel as a tree of items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/tslrun/panel_template.h"
#include "platform/tslrun/tslrun.h"
#include "platform/win16/win16.h"

namespace tsl {

// The slider control (its messages SLM_* are in platform/tslrun/tslrun.h). Set range packs the range as
// MAKELONG(low, high), both signed 16-bit; a range whose low end lies above
// its high end is refused (answer 0) and changes nothing. Set position clamps
// into the range and answers the new position in the low word; it never
// notifies the panel.
// Colour swatch: answers its colour (COLORREF).
inline constexpr UINT kSwatchGetColour = WM_USER + 700;

inline constexpr WORD kHitClient = 1;  // HTCLIENT

// Push, radio and picture buttons: the classes a click works on.
constexpr bool isButtonClass(ClassCode code)
{
    return code == ClassCode::PushButton || code == ClassCode::RadioButton || code == ClassCode::PictureButton;
}

// A click on a push, radio or picture button: the button takes the focus and
// WM_COMMAND (id, MAKELONG(button, 0)) goes to its parent, the panel. The
// button's checked state is left to the dialog procedure (CheckRadioButton).
// False, and nothing happens, for a disabled window or one that is no button.
bool clickButton(HWND button);

// The user drags a slider to `position`: the slider takes the focus, moves
// (clamped into its range) and reports WM_COMMAND (id, MAKELONG(slider, 0)) to
// the panel, also when the position did not change. False, and nothing
// happens, for a disabled window or one that is no slider.
bool dragSlider(HWND slider, int16_t position);

// WM_COMMAND (id, MAKELONG(control, code)) from a control to its parent, the
// way a control reports anything else than a click. False for no window.
bool notifyParent(HWND control, WORD code);

// The CTLCOLOR type a window reports: push, radio and picture buttons 3
// (CTLCOLOR_BTN), texts, frames, spacers and swatches 6 (CTLCOLOR_STATIC),
// the panel 4 (CTLCOLOR_DLG), sliders 5 (CTLCOLOR_SCROLLBAR, what a slider is
// akin to). Windows of other classes by their class name: "listbox" 2,
// "edit" 1, "button" 3, "scrollbar" 5, anything else 6.
UINT ctlColorType(HWND window);

struct CtlColors {
    UINT type;
    HBRUSH brush;  // the dialog procedure's answer
    COLORREF text;
    COLORREF background;
};
// Paints a window: WM_CTLCOLOR with a fresh device context, wParam the DC and
// lParam MAKELONG(window, type), goes to the window's parent (the panel
// paints itself: to the panel, with type 4). Reads the brush and the DC's
// colours back. nullopt for no window.
std::optional<CtlColors> paintControl(HWND window);
std::optional<CtlColors> paintControl(HWND window, UINT type);

// The pointer moves over a window: WM_SETCURSOR (wParam the window, lParam
// MAKELONG(kHitClient, WM_MOUSEMOVE)) to it; a child offers it to its parent.
// When nobody sets a cursor, the arrow is set. True when somebody did.
bool mouseOver(HWND window);

// State of the controls; nullopt for a window of another class.
struct SliderState {
    int16_t low;
    int16_t high;
    int16_t position;
};
std::optional<SliderState> sliderState(HWND slider);
std::optional<COLORREF> swatchColour(HWND swatch);
std::optional<bool> buttonChecked(HWND button);
struct PictureInfo {
    WORD bitmapId;
    int16_t faceWidth;
    int16_t faceHeight;
    int32_t bitmapWidth;  // of the loaded bitmap
    int32_t bitmapHeight;
};
std::optional<PictureInfo> pictureInfo(HWND button);
// The TSLRUN class of a window; nullopt for other windows.
std::optional<ClassCode> controlClass(HWND window);

// The panel as its template gave it, in template order.
struct PanelNode {
    int depth;
    ItemKind kind;
    ClassCode classCode;
    WORD id;
    DWORD style;       // the template's; the window's own may differ (WS_DISABLED)
    HWND hwnd;         // 0 for layout boxes
    RECT rect;         // in the panel's client coordinates, right and bottom exclusive
    std::string text;  // the template's
};
// Empty for a window that is no panel TSLRUN built (or one it released).
std::vector<PanelNode> panelTree(HWND panel);

// The class's name as panel sources write it: "panel", "frame", "none",
// "push-button", "picture-button", "radio-button", "text", "colour-swatch",
// "slider".
const char* classLabel(ClassCode code);

}  // namespace tsl
