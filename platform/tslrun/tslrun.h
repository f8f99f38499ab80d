// The two entry points of the host's run-time library that plug-ins import:
// ordinal 8 builds a settings panel from the plug-in's template, ordinal 15
// releases what ordinal 8 built.
#pragma once

#include "platform/win16/win16.h"

extern "C" {

// Messages of the run-time's slider control, as plug-ins send them.
enum : UINT {
    SLM_GETPOS = WM_USER + 651,    // 1675: position in the low word of the result
    SLM_SETRANGE = WM_USER + 657,  // 1681: lParam the range
    SLM_SETPOS = WM_USER + 658,    // 1682: wParam the new position
};

// Ordinal 8. Builds the panel from the resource of type 256 named lpszTemplate
// in hInstance's module, as a child of hwndParent inside lprcClient, with
// lpfnDlgProc as its dialog procedure (it receives WM_INITDIALOG once the
// controls exist). Returns the panel window, or 0 when the template is missing
// or malformed or a control cannot be made.
__attribute__((visibility("default"))) HWND TslCreatePanel(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate,
                                                           const RECT* lprcClient, DLGPROC lpfnDlgProc,
                                                           DWORD dwReserved);

// Ordinal 15. Releases what TslCreatePanel kept for the panel; the caller
// destroys the window afterwards.
__attribute__((visibility("default"))) void TslReleasePanel(HWND hwndPanel);

}  // extern "C"
