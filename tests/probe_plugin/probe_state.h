// What the probe plug-in lets a test see and steer; shared by the probe and
// the tests. Reached through the probe's export "ProbeState".
#pragma once

#include "framework/plugin/fx_context.h"

extern "C" {

enum : INT {
    PROBE_IDENTITY = 0,   // _FXPROCESS copies every row unchanged
    PROBE_NULL_PROC = 1,  // _FXPROCESS hands RunRowTransform no procedure
};

enum : INT { PROBE_MAX_MESSAGES = 64, PROBE_MAX_ROWS = 64 };

typedef struct tagProbeMessage {
    HWND hDlg;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
} ProbeMessage;

typedef struct tagProbeState {
    INT nMode;
    // Messages the dialog procedure received, the first PROBE_MAX_MESSAGES.
    INT cMessages;
    ProbeMessage aMessages[PROBE_MAX_MESSAGES];
    // Row procedure calls: y and the background pointer, the first PROBE_MAX_ROWS.
    INT cRows;
    INT ayRows[PROBE_MAX_ROWS];
    const BYTE* alpBackground[PROBE_MAX_ROWS];
    BYTE abBackgroundSeen[3];
    // The framework's activation state, as the plug-in holds it.
    HINSTANCE* lphFxInstance;
    HWND* lphwndPanel;
    DLGPROC* lplpfnPanelProc;
    FxContext** lplpActiveContext;
    INT* lpbPanelInitDone;
} ProbeState;

typedef ProbeState* (*ProbeStateProc)(void);
}
