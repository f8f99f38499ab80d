// Stucco's control and bitmap ids, its slider ranges and its defaults,
// declared once: the panel template and the resource script (through fxrc),
// the panel code and fx's option rows all read them from here. Only
// #define NAME NUMBER lines.
#pragma once

// Picture buttons; each shows the bitmap of its own id.
#define ID_LIGHT_BULB 201  // the centre of the grid; clicking it does nothing
#define ID_LIGHT_TOP_LEFT 210
#define ID_LIGHT_TOP 211
#define ID_LIGHT_TOP_RIGHT 212
#define ID_LIGHT_LEFT 213
#define ID_LIGHT_RIGHT 214
#define ID_LIGHT_BOTTOM_LEFT 215
#define ID_LIGHT_BOTTOM 216
#define ID_LIGHT_BOTTOM_RIGHT 217

// Sliders; each one's read-out has the slider's id plus 1.
#define ID_CRACK_SPACING 220
#define ID_CRACK_SPACING_TEXT 221
#define ID_CRACK_DEPTH 222
#define ID_CRACK_DEPTH_TEXT 223
#define ID_BRIGHTNESS 224
#define ID_BRIGHTNESS_TEXT 225

// Slider ranges and the values a panel opens with.
#define CRACK_SPACING_MIN 0
#define CRACK_SPACING_MAX 100
#define CRACK_SPACING_DEFAULT 15
#define CRACK_DEPTH_MIN 0
#define CRACK_DEPTH_MAX 10
#define CRACK_DEPTH_DEFAULT 6
#define BRIGHTNESS_MIN 1
#define BRIGHTNESS_MAX 10
#define BRIGHTNESS_DEFAULT 9
#define LIGHT_DIRECTION_DEFAULT 212  // ID_LIGHT_TOP_RIGHT
