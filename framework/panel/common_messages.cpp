// The messages every panel's dialog procedure routes alike.
#include "framework/panel/panel_support.h"

// The result is the dialog procedure's answer: a brush for WM_CTLCOLOR, nonzero once the help
// cursor is set, otherwise 0, even after a help click was handled.
BOOL FxCommonPanelMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CTLCOLOR: return (BOOL)PanelCtlColor((HDC)wParam, hDlg, (HWND)LOWORD(lParam), (INT)HIWORD(lParam));
    case WM_SETCURSOR: return (BOOL)PanelSetCursor(hDlg, (HWND)wParam, lParam);
    case WM_COMMAND:
        if (wParam == ID_HELP) ShowPanelHelp(hDlg, ID_HELP);
        return 0;
    default: return 0;
    }
}
