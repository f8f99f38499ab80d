// The plug-in's exports and the module-wide state of one activation.
#pragma once

#include "framework/plugin/fx_context.h"
#include "platform/win16/win16.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

// Exports, bound by ordinal: WEP 1, _FXSTART 401, _FXPROCESS 402, _FXEND 403,
// DLGPROC 404. DLGPROC is the export name of DlgProc (the Windows type of the
// same name rules out a function called DLGPROC).
FX_EXPORT INT WEP(INT nExitCode);
FX_EXPORT INT _FXSTART(FxContext* lpContext);
FX_EXPORT INT _FXPROCESS(FxContext* lpContext);  // each effect's own
FX_EXPORT INT _FXEND(FxContext* lpContext);
FX_EXPORT BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);  // each effect's own

// The library entry, called by LoadLibrary.
FX_EXPORT BOOL FxLibInit(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);

INT FxStartPanel(FxContext* lpContext);
INT FxEndPanel(void);

// Activation state, 0 at load.
extern HINSTANCE hFxInstance;
extern HWND hwndPanel;
extern DLGPROC lpfnPanelProc;
extern FxContext* lpActiveContext;
extern INT bPanelInitDone;
extern HFILE hDebugLog;
