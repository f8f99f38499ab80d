// Wind's control and resource ids, declared once: the panel template and the
// resource script (through fxrc), the panel code and fx's option rows all read
// them from here. Only #define NAME NUMBER lines.
#pragma once

// The method radio buttons; the method setting is the id of the checked one.
#define IDC_METHOD_WIND 201
#define IDC_METHOD_BLAST 202
#define IDC_METHOD_STAGGER 203

// The direction picture buttons, each showing the bitmap of the same id; the
// direction setting is the id of the checked one.
#define IDC_DIRECTION_LEFT 210   // an arrow pointing left: blow to the left
#define IDC_DIRECTION_RIGHT 211  // an arrow pointing right
