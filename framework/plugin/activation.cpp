// The library entry and exit, _FXSTART and _FXEND, and the state of one
// activation.
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"
#include "platform/tslrun/tslrun.h"

// Opens the settings panel when the host starts the plug-in and takes it down at the end, with the
// state between the two calls held in these globals. FxStartPanel answers 1 only when it created a
// panel. FxEndPanel tests each handle and then clears it, so it can run with nothing open.
HINSTANCE hFxInstance;
HWND hwndPanel;
DLGPROC lpfnPanelProc;
FxContext* lpActiveContext;
INT bPanelInitDone;
HFILE hDebugLog;

BOOL FxLibInit(HINSTANCE hInstance, WORD, WORD, LPSTR)
{
    hFxInstance = hInstance;
    return 1;
}

INT WEP(INT)
{
    return 1;
}

INT _FXSTART(FxContext* lpContext)
{
    return FxStartPanel(lpContext) != 0 ? 1 : 0;
}

INT _FXEND(FxContext*)
{
    return FxEndPanel();
}

INT FxStartPanel(FxContext* lpContext)
{
    // An open panel is sent WM_USER and kept; lpActiveContext still points to the earlier record,
    // and the caller gets 0.
    if (hwndPanel != 0) {
        SendMessage(hwndPanel, WM_USER, 0, 0);
        return 0;
    }
    if (!bPanelInitDone) {
        PanelInit(hFxInstance);
        bPanelInitDone = 1;
        hDebugLog = 0;
    }
    // Kept before the panel exists: its WM_INITDIALOG already reads the record.
    lpActiveContext = lpContext;

    lpfnPanelProc = (DLGPROC)MakeProcInstance((FARPROC)DlgProc, hFxInstance);
    if (lpfnPanelProc == nullptr) return 0;

    RECT rcClient;
    GetClientRect(lpContext->hwndParent, &rcClient);
    hwndPanel = TslCreatePanel(hFxInstance, lpContext->hwndParent, MAKEINTRESOURCE(FX_TEMPLATE_ID), &rcClient,
                               lpfnPanelProc, 0);
    if (hwndPanel != 0) return 1;

    FreeProcInstance((FARPROC)lpfnPanelProc);
    lpfnPanelProc = nullptr;
    return 0;
}

INT FxEndPanel(void)
{
    if (hwndPanel != 0) {
        TslReleasePanel(hwndPanel);
        DestroyWindow(hwndPanel);
    }
    hwndPanel = 0;
    // Released only after DestroyWindow, which still sends messages through this procedure.
    if (lpfnPanelProc != nullptr) FreeProcInstance((FARPROC)lpfnPanelProc);
    lpfnPanelProc = nullptr;
    if (hDebugLog != 0) _lclose(hDebugLog);
    hDebugLog = 0;
    return 1;
}
