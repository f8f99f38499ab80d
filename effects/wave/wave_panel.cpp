// The Wave settings panel: direction and shape picture buttons, each group
// kept exclusive, and the amplitude slider with its read-out.
#include "effects/wave/wave_ids.h"
#include "effects/wave/wave_settings.h"
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"

// Turns button clicks and slider moves into the settings a run reads. InitWavePanel gives all four
// their starting values when the dialog opens. After that DlgProc unpacks each command for
// WaveCommand, which stores the new value and updates the controls to match.
void WaveCommand(HWND hDlg, INT id, INT nCode, HWND hwndControl);

static void InitWavePanel(HWND hDlg)
{
    // _FXPROCESS returns 0 for a period below 1, so without this no run would start.
    nWavePeriod = WAVE_PERIOD;
    nWaveAmplitude = WAVE_AMPLITUDE_DEFAULT;
    SetDlgItemInt(hDlg, ID_AMPLITUDE_TEXT, (UINT)nWaveAmplitude, 0);
    SliderSetPos(hDlg, ID_AMPLITUDE, nWaveAmplitude);
    idWaveShape = ID_SMOOTH;
    // Unchecks ids 211 to 213 except the one given, so a group's ids must stay consecutive.
    CheckRadioButton(hDlg, ID_SMOOTH, ID_TRIANGULAR, ID_SMOOTH);
    idWaveDirection = ID_VERTICAL;
    CheckRadioButton(hDlg, ID_HORIZONTAL, ID_VERTICAL, ID_VERTICAL);
}

void WaveCommand(HWND hDlg, INT id, INT nCode, HWND)
{
    switch (id) {
    case ID_AMPLITUDE:
        nWaveAmplitude = (INT)LOWORD(SliderGetPos(hDlg, ID_AMPLITUDE));
        SetDlgItemInt(hDlg, ID_AMPLITUDE_TEXT, (UINT)nWaveAmplitude, 0);
        SliderSetPos(hDlg, ID_AMPLITUDE, nWaveAmplitude);
        break;
    case ID_HORIZONTAL:
    case ID_VERTICAL:
        // Code 0 is BN_CLICKED; any other notification leaves the setting alone.
        if (nCode == 0) {
            idWaveDirection = id;
            CheckRadioButton(hDlg, ID_HORIZONTAL, ID_VERTICAL, id);
        }
        break;
    case ID_SMOOTH:
    case ID_SQUARE:
    case ID_TRIANGULAR:
        if (nCode == 0) {
            idWaveShape = id;
            CheckRadioButton(hDlg, ID_SMOOTH, ID_TRIANGULAR, id);
        }
        break;
    default: break;  // the read-out is output only
    }
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: InitWavePanel(hDlg); return 1;
    case WM_COMMAND:
        // Win16 packing: wParam is the control id, lParam the notification code (high word) and
        // control window (low word).
        if (wParam == ID_HELP)
            ShowPanelHelp(hDlg, ID_HELP);
        else
            WaveCommand(hDlg, (INT)wParam, (INT)HIWORD(lParam), (HWND)LOWORD(lParam));
        return 1;
    default: return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
    }
}
