// Threshold's control and resource ids and its slider range, declared once:
// the panel template and the resource script (through fxrc), the panel code
// and fx's option rows all read them from here. Only #define NAME NUMBER lines.
#pragma once

#define IDC_READOUT_RED_CYAN 11300
#define IDC_SLIDER_RED_CYAN 11301
#define IDC_READOUT_GREEN_MAGENTA 11302
#define IDC_SLIDER_GREEN_MAGENTA 11303
#define IDC_READOUT_BLUE_YELLOW 11304
#define IDC_SLIDER_BLUE_YELLOW 11305
#define IDC_UNLOCK 11600  // picture button, bitmap of the same id: an open padlock
#define IDC_LOCK 11601    // a closed padlock

// Every threshold slider's range, in percent, and the value a panel opens with.
#define THRESHOLD_PERCENT_MIN 0
#define THRESHOLD_PERCENT_MAX 100
#define THRESHOLD_PERCENT_DEFAULT 0
