// Wave's control and resource ids, its amplitude range and its period,
// declared once: the panel template and the resource script (through fxrc),
// the panel code and fx's option rows all read them from here. Only
// #define NAME NUMBER lines.
#pragma once

#define ID_AMPLITUDE 206       // slider
#define ID_AMPLITUDE_TEXT 207  // the amplitude read-out, output only
#define ID_HORIZONTAL 209      // picture buttons, each with the bitmap of its id
#define ID_VERTICAL 210
#define ID_SMOOTH 211
#define ID_SQUARE 212
#define ID_TRIANGULAR 213
#define ID_FLAT 214  // a shape without a button: no displacement

// The amplitude slider's range and the value a panel opens with, in pixels.
#define WAVE_AMPLITUDE_MIN 1
#define WAVE_AMPLITUDE_MAX 100
#define WAVE_AMPLITUDE_DEFAULT 50
// The length of the wave, in pixels; no control changes it.
#define WAVE_PERIOD 50
