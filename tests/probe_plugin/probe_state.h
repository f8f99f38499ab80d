// What the probe plug-in lets a test see and steer; shared by the probe and
// the tests. Reached through the probe's export "ProbeState".
#pragma once

#include "framework/plugin/fx_context.h"

extern "C" {

enum : INT {
    PROBE_IDENTITY = 0,   // _FXPROCESS copies every row unchanged
    PROBE_NULL_PROC = 1,  // _FXPROCESS hands RunRowTransform no procedure
    // Every pixel of the region becomes the record's background colour. The
    // panel's "Second" button (602) selects it, so that a run through fx,
    // which only works the panel, shows the background it was given.
    PROBE_PAINT_BACKGROUND = 2,
};

enum : WORD { PROBE_ID_PAINT_BACKGROUND = 602 };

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
    // Row procedure calls (counted up to 32767): y and the background pointer,
    // the first PROBE_MAX_ROWS.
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
