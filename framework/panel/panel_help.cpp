// The help button: its message box and its cursor.
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"
#include "framework/util/text_memory.h"

// Copies a help text out of an RCDATA resource, shows it in a task-modal box, and sets the cursor
// over the help button. ShowPanelHelp uses one id for both the button's caption and the text, and
// ignores whether LoadHelpText succeeded. PanelSetCursor answers 0 for any other control.
INT LoadHelpText(INT idResource, LPSTR lpBuffer, INT cbBuffer)
{
    HRSRC hrsrc = FindResource(hFxInstance, MAKEINTRESOURCE(idResource), RT_RCDATA);
    if (hrsrc == 0) return 0;
    HGLOBAL hres = LoadResource(hFxInstance, hrsrc);
    if (hres == 0) return 0;
    LPCSTR lpText = (LPCSTR)LockResource(hres);
    if (lpText == nullptr) {
        FreeResource(hres);
        return 0;
    }
    // A text without its NUL ends at the resource's end.
    DWORD cbResource = SizeofResource(hFxInstance, hrsrc);
    DWORD cchText = 0;
    while (cchText < cbResource && lpText[cchText] != '\0') ++cchText;
    // One byte is kept for the NUL: a 2048-byte buffer takes at most 2047 characters, and a size
    // of 0 or less is left untouched.
    DWORD cchCopy = cbBuffer > 0 ? (DWORD)(cbBuffer - 1) : 0;
    if (cchText < cchCopy) cchCopy = cchText;
    if (cbBuffer > 0) {
        FarCopy(lpText, lpBuffer, (WORD)cchCopy);
        lpBuffer[cchCopy] = '\0';
    }
    GlobalUnlock(hres);
    FreeResource(hres);
    return 1;
}

INT ShowPanelHelp(HWND hwndPanel, INT idHelp)
{
    char szCaption[HELP_CAPTION_SIZE];
    // The body stays empty when the text cannot be loaded.
    char szBody[HELP_TEXT_SIZE];
    szCaption[0] = '\0';
    szBody[0] = '\0';
    GetDlgItemText(hwndPanel, idHelp, szCaption, sizeof(szCaption));
    LoadHelpText(idHelp, szBody, sizeof(szBody));
    // Noted before the box opens, since the box takes the focus.
    HWND hwndFocus = GetFocus();
    MessageBox(0, szBody, szCaption, MB_TASKMODAL | MB_ICONINFORMATION);
    SetFocus(hwndFocus);
    return 1;
}

INT PanelSetCursor(HWND, HWND hwndUnder, LPARAM)
{
    if (GetWindowWord(hwndUnder, GWW_ID) != ID_HELP) return 0;
    SetCursor(LoadCursor(hFxInstance, MAKEINTRESOURCE(ID_HELP)));
    return 1;
}
