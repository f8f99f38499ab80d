// What every settings panel's dialog procedure uses: colours, the help button
// with its message box and cursor, the host slider's messages, enabling a
// control and writing a number into one.
#pragma once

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
