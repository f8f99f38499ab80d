// Enabling, repainting and styling the panel's controls, and writing numbers.
#include "framework/panel/panel_support.h"
#include "framework/util/text_memory.h"

INT InvalidateControl(HWND hwndPanel, INT id)
{
    HWND hwnd = GetDlgItem(hwndPanel, id);
    if (hwnd == 0) return 0;
    InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

INT InvalidateControlNoErase(HWND hwndPanel, INT id)
{
    HWND hwnd = GetDlgItem(hwndPanel, id);
    if (hwnd == 0) return 0;
    InvalidateRect(hwnd, nullptr, 0);
    return 1;
}

INT TestControlStyle(HWND hwnd, DWORD dwMask)
{
    if (hwnd == 0) return 0;
    return ((DWORD)GetWindowLong(hwnd, GWL_STYLE) & dwMask) != 0 ? 1 : 0;
}

INT EnableControl(HWND hwndPanel, INT id, INT fEnable)
{
    HWND hwnd = GetDlgItem(hwndPanel, id);
    if (hwnd == 0) return 0;
    INT fCurrent = TestControlStyle(hwnd, WS_DISABLED) ? 0 : 1;
    if (fCurrent == fEnable) return 1;
    INT r = EnableWindow(hwnd, (BOOL)fEnable);
    char szClass[80];
    GetClassName(hwnd, szClass, sizeof(szClass));
    // List boxes and combo boxes take their colours from PanelCtlColor, which
    // depends on the state: repaint them whole.
    if (SameTextNoCase(szClass, "combobox") || SameTextNoCase(szClass, "listbox")) InvalidateRect(hwnd, nullptr, 1);
    return r;
}

void SetControlIntText(HWND hwndPanel, INT id, LONG lValue, LPCSTR lpszSuffix)
{
    char szText[82];
    // The number takes at most 6 characters ("-32768"): the suffix is cut to
    // what is left of the buffer.
    wsprintf(szText, "%d%.75ls", (INT)(lValue & 0xFFFF), lpszSuffix != nullptr ? lpszSuffix : "");
    SetDlgItemText(hwndPanel, id, szText);
}
