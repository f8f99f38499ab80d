// What every settings panel's dialog procedure uses: colours, the help button
// with its message box and cursor, the host slider's messages, enabling a
// control and writing a number into one.
#pragma once

#include "framework/panel/panel_ids.h"
#include "platform/tslrun/tslrun.h"
#include "platform/win16/win16.h"

enum : INT {
    HELP_CAPTION_SIZE = 80,
    HELP_TEXT_SIZE = 2048,
};

INT InvalidateControl(HWND hwndPanel, INT id);
INT InvalidateControlNoErase(HWND hwndPanel, INT id);
INT EnableControl(HWND hwndPanel, INT id, INT fEnable);
HBRUSH PanelCtlColor(HDC hdc, HWND hwndPanel, HWND hwndControl, INT nType);
INT TestControlStyle(HWND hwnd, DWORD dwMask);
LONG SliderSetRangeAndPos(HWND hwndPanel, INT id, LONG lRange, INT nPos);
LONG SliderSetPos(HWND hwndPanel, INT id, INT nPos);
LONG SliderGetPos(HWND hwndPanel, INT id, ...);
void SetControlIntText(HWND hwndPanel, INT id, LONG lValue, LPCSTR lpszSuffix);
INT ShowPanelHelp(HWND hwndPanel, INT idHelp);
INT LoadHelpText(INT idResource, LPSTR lpBuffer, INT cbBuffer);
INT PanelSetCursor(HWND hwndPanel, HWND hwndUnder, LPARAM lParam);
INT PanelInit(HINSTANCE hInstance);

// The messages that every panel's dialog procedure treats alike: control
// colours, the help cursor and the help button (the one place a click on it
// is handled). Effects pass everything they do not handle themselves here.
BOOL FxCommonPanelMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
