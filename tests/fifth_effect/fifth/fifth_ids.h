// Fifth's control ids and its slider range, declared once: the panel
// template (through fxrc), the panel code and fx's option rows all read them
// from here. Only #define NAME NUMBER lines.
#pragma once

#define ID_AMOUNT 500       // slider
#define ID_AMOUNT_TEXT 501  // the amount read-out, output only

// How far each channel goes towards its inverse, in percent, and the value
// a panel opens with.
#define FIFTH_AMOUNT_MIN 0
#define FIFTH_AMOUNT_MAX 100
#define FIFTH_AMOUNT_DEFAULT 100
