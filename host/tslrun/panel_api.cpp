/*
 * Drives a panel's controls as a user would and reads their state back, by sending window messages
 * and by looking at the ControlState kept for each window. Clicks and drags check the class and
 * the enabled state, set the focus, then report to the parent through notifyParent. The state
 * readers return copies, not pointers into the state. Windows without a ControlState are told
 * apart by class name alone.
 */
#include "host/tslrun/panel_api.h"

#include <array>
#include <cstring>

#include "host/tslrun/control_classes.h"
#include "host/tslrun/panel_registry.h"
#include "platform/win16/host_api.h"

namespace tsl {
namespace {

// The buffer starts zeroed, so the result is an empty string if GetClassName writes nothing.
// Folding to lower case is needed because window class names ignore case; just the ASCII letters
// change.
std::string lowerClassName(HWND window)
{
    std::array<char, 80> name{};
    GetClassName(window, name.data(), static_cast<INT>(name.size()));
    std::string s(name.data());
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool notifyParent(HWND control, WORD code)
{
    // SendMessage returns after the parent's procedure has run, so by then its handler may have
    // changed or even destroyed the control.
    if (!IsWindow(control)) return false;
    SendMessage(GetParent(control), WM_COMMAND, GetWindowWord(control, GWW_ID), MAKELONG(control, code));
    return true;
}

bool clickButton(HWND button)
{
    ControlState* s = controlState(button);
    if (s == nullptr || !isButtonClass(s->code) || !IsWindowEnabled(button)) return false;
    // A press of the pointer gives a control the focus before it reports.
    SetFocus(button);
    // s is not used after SetFocus, whose messages could destroy the button and its state;
    // notifyParent tests the window again.
    return notifyParent(button, 0);
}

bool dragSlider(HWND slider, int16_t position)
{
    ControlState* s = controlState(slider);
    if (s == nullptr || s->code != ClassCode::Slider || !IsWindowEnabled(slider)) return false;
    SetFocus(slider);
    // The slider clamps and stores the value but tells its parent nothing, so the report has to
    // follow as a step of its own. A negative position survives the cast to WPARAM because the
    // slider casts it back to a signed 16-bit value.
    SendMessage(slider, SLM_SETPOS, static_cast<WPARAM>(position), 0);
    return notifyParent(slider, 0);
}

UINT ctlColorType(HWND window)
{
    if (const ControlState* s = controlState(window)) {
        switch (s->code) {
        case ClassCode::Panel: return CTLCOLOR_DLG;
        case ClassCode::PushButton:
        case ClassCode::RadioButton:
        case ClassCode::PictureButton: return CTLCOLOR_BTN;
        case ClassCode::Slider: return CTLCOLOR_SCROLLBAR;
        default: return CTLCOLOR_STATIC;
        }
    }
    const std::string name = lowerClassName(window);
    if (name == "listbox") return CTLCOLOR_LISTBOX;
    if (name == "edit") return CTLCOLOR_EDIT;
    if (name == "button") return CTLCOLOR_BTN;
    if (name == "scrollbar") return CTLCOLOR_SCROLLBAR;
    return CTLCOLOR_STATIC;
}

std::optional<CtlColors> paintControl(HWND window)
{
    return paintControl(window, ctlColorType(window));
}

std::optional<CtlColors> paintControl(HWND window, UINT type)
{
    if (!IsWindow(window)) return std::nullopt;
    // The panel asks itself; a control asks its parent.
    HWND to = type == CTLCOLOR_DLG ? window : GetParent(window);
    HDC hdc = GetDC(window);
    if (hdc == 0) return std::nullopt;
    auto brush = static_cast<HBRUSH>(SendMessage(to, WM_CTLCOLOR, hdc, MAKELONG(window, type)));
    // The dialog procedure sets the colours on this DC while it answers, so they are read after
    // the message and before ReleaseDC gives the DC up.
    win16::DcColors colours = win16::dcColors(hdc);
    ReleaseDC(window, hdc);
    return CtlColors{type, brush, colours.text, colours.background};
}

bool mouseOver(HWND window)
{
    if (!IsWindow(window)) return false;
    // A nonzero answer means the cursor has been dealt with, and setting the arrow would undo
    // that.
    if (SendMessage(window, WM_SETCURSOR, window, MAKELONG(kHitClient, WM_MOUSEMOVE)) != 0) return true;
    SetCursor(LoadCursor(0, IDC_ARROW));
    return false;
}

std::optional<SliderState> sliderState(HWND slider)
{
    const ControlState* s = controlState(slider);
    // Each control's state has the range fields, zero when unused, so the class test is what keeps
    // a button from passing as a slider at 0.
    if (s == nullptr || s->code != ClassCode::Slider) return std::nullopt;
    return SliderState{s->low, s->high, s->position};
}

std::optional<COLORREF> swatchColour(HWND swatch)
{
    const ControlState* s = controlState(swatch);
    if (s == nullptr || s->code != ClassCode::Swatch) return std::nullopt;
    return s->colour;
}

std::optional<bool> buttonChecked(HWND button)
{
    const ControlState* s = controlState(button);
    if (s == nullptr || !isButtonClass(s->code)) return std::nullopt;
    return s->checked;
}

std::optional<PictureInfo> pictureInfo(HWND button)
{
    const ControlState* s = controlState(button);
    if (s == nullptr || s->code != ClassCode::PictureButton) return std::nullopt;
    return PictureInfo{s->bitmapId, s->faceWidth, s->faceHeight, s->bitmapWidth, s->bitmapHeight};
}

std::optional<ClassCode> controlClass(HWND window)
{
    const ControlState* s = controlState(window);
    if (s == nullptr) return std::nullopt;
    return s->code;
}

std::vector<PanelNode> panelTree(HWND panel)
{
    std::vector<PanelNode> nodes;
    const PanelRecord* record = findPanel(panel);
    if (record == nullptr) return nodes;
    // items, windows and rects run in parallel: entry i of each belongs to the same template item,
    // so the three must keep the same length and order.
    for (std::size_t i = 0; i < record->tpl.items.size(); ++i) {
        const TemplateItem& item = record->tpl.items[i];
        nodes.push_back(PanelNode{item.depth, item.kind, item.classCode, item.id, item.style, record->windows[i],
                                  record->rects[i], item.text});
    }
    return nodes;
}

const char* classLabel(ClassCode code)
{
    switch (code) {
    case ClassCode::Panel: return "panel";
    case ClassCode::Frame: return "frame";
    case ClassCode::None: return "none";
    case ClassCode::PushButton: return "push-button";
    case ClassCode::PictureButton: return "picture-button";
    case ClassCode::RadioButton: return "radio-button";
    case ClassCode::Text: return "text";
    case ClassCode::Swatch: return "colour-swatch";
    case ClassCode::Slider: return "slider";
    }
    // Reached for a value that is none of the enumerators above. The switch has no default, so a
    // compiler can warn when a new one lacks a label.
    return "?";
}

}  // namespace tsl
