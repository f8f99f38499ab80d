// A plug-in for tests: an identity row transform (or one that paints the
// background), a dialog procedure that records what it receives, and its
// state open to the test.
#include "framework/panel/panel_support.h"
#include "framework/pixels/pixel_format.h"
#include "framework/plugin/exports.h"
#include "framework/plugin/row_driver.h"
#include "tests/probe_plugin/probe_state.h"

static ProbeState probe;

FX_EXPORT ProbeState* ProbeState_(void);

ProbeState* ProbeState_(void)
{
    probe.lphFxInstance = &hFxInstance;
    probe.lphwndPanel = &hwndPanel;
    probe.lplpfnPanelProc = &lpfnPanelProc;
    probe.lplpActiveContext = &lpActiveContext;
    probe.lpbPanelInitDone = &bPanelInitDone;
    return &probe;
}

static INT IdentityRow(INT, INT y, INT n, const BYTE* lpSource, BYTE* lpDest, INT nBytesPerPixel,
                       const BYTE* lpBackground)
{
    if (probe.cRows < PROBE_MAX_ROWS) {
        probe.ayRows[probe.cRows] = y;
        probe.alpBackground[probe.cRows] = lpBackground;
    }
    // The count stops at the 16-bit limit: long runs (benchmarks) go on.
    if (probe.cRows < 32767) probe.cRows++;
    probe.abBackgroundSeen[0] = lpBackground[0];
    probe.abBackgroundSeen[1] = lpBackground[1];
    probe.abBackgroundSeen[2] = lpBackground[2];
    if (probe.nMode == PROBE_PAINT_BACKGROUND) {
        for (WORD i = 0; i < (WORD)n; ++i)
            StorePixelChannels(lpDest + (size_t)i * (size_t)nBytesPerPixel, nBytesPerPixel, lpBackground[0],
                               lpBackground[1], lpBackground[2]);
        return 1;
    }
    size_t cb = (size_t)(WORD)n * (size_t)nBytesPerPixel;
    for (size_t i = 0; i < cb; ++i) lpDest[i] = lpSource[i];
    return 1;
}

INT _FXPROCESS(FxContext* lpContext)
{
    return RunRowTransform(lpContext, probe.nMode == PROBE_NULL_PROC ? nullptr : IdentityRow);
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (probe.cMessages < PROBE_MAX_MESSAGES) probe.aMessages[probe.cMessages] = {hDlg, uMsg, wParam, lParam};
    probe.cMessages++;
    if (uMsg == WM_INITDIALOG) return 1;
    if (uMsg == WM_COMMAND && wParam == PROBE_ID_PAINT_BACKGROUND && HIWORD(lParam) == 0)
        probe.nMode = PROBE_PAINT_BACKGROUND;
    return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
}
