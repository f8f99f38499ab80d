// The window classes of the panel and its controls, one per template class
// code, and the state each control keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/tslrun/panel_template.h"
#include "platform/win16/win16.h"

namespace tsl {

// The registered class name for a template class code.
const char* windowClassName(ClassCode code);

// Registers every class once per process; later calls do nothing.
void registerControlClasses();

// What a control window of one of these classes holds beside its text.
struct ControlState {
    ClassCode code = ClassCode::None;
    // Slider.
    int16_t low = 0;
    int16_t high = 0;
    int16_t position = 0;
    // Push, radio and picture buttons.
    bool checked = false;
    // Colour swatch.
    COLORREF colour = 0;
    // Picture button: the face size of its control data and the bitmap
    // loaded from the plug-in's module.
    WORD bitmapId = 0;
    int16_t faceWidth = 0;
    int16_t faceHeight = 0;
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
    std::vector<std::uint8_t> bitmap;
};

// The state of a window of these classes; nullptr for any other window.
ControlState* controlState(HWND hwnd);

// Takes a new control's settings from its template item: a slider's range
// (it starts at the low end), a swatch's colour, a picture button's bitmap
// from `instance`'s module. False when the control data that the class
// needs is missing or malformed, or the bitmap cannot be loaded.
bool initControl(HWND hwnd, const TemplateItem& item, HINSTANCE instance);

// Called when a panel window goes, so that its record does not outlive it.
void panelDestroyed(HWND panel);

}  // namespace tsl
