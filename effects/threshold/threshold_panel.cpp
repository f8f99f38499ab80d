// The Threshold settings panel: three threshold sliders that move together
// (locked) or one by one, each with its percentage read-out.
#include "effects/threshold/threshold_ids.h"
#include "effects/threshold/threshold_settings.h"
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"

void SyncThresholdSliders(HWND hDlg, INT fRow1, INT fRow2, INT fRow3, INT nValue);

void SyncThresholdSliders(HWND hDlg, INT fRow1, INT fRow2, INT fRow3, INT nValue)
{
    if (fRow1) {
        nThresholdRedCyan = nValue;
        SliderSetPos(hDlg, IDC_SLIDER_RED_CYAN, nValue);
        SetControlIntText(hDlg, IDC_READOUT_RED_CYAN, nValue, "%");
    }
    if (fRow2) {
        nThresholdGreenMagenta = nValue;
        SliderSetPos(hDlg, IDC_SLIDER_GREEN_MAGENTA, nValue);
        SetControlIntText(hDlg, IDC_READOUT_GREEN_MAGENTA, nValue, "%");
    }
    if (fRow3) {
        nThresholdBlueYellow = nValue;
        SliderSetPos(hDlg, IDC_SLIDER_BLUE_YELLOW, nValue);
        SetControlIntText(hDlg, IDC_READOUT_BLUE_YELLOW, nValue, "%");
    }
}

static void InitThresholdPanel(HWND hDlg)
{
    nThresholdRedCyan = THRESHOLD_PERCENT_DEFAULT;
    nThresholdGreenMagenta = THRESHOLD_PERCENT_DEFAULT;
    nThresholdBlueYellow = THRESHOLD_PERCENT_DEFAULT;
    fLocked = 1;
    SyncThresholdSliders(hDlg, 1, 1, 1, THRESHOLD_PERCENT_DEFAULT);
    CheckRadioButton(hDlg, IDC_UNLOCK, IDC_LOCK, IDC_UNLOCK + fLocked);
    // A grey image has one channel: the rows stay locked together. The lock
    // buttons are enabled otherwise, so that a panel that was set up for a
    // grey record gets them back when WM_USER finds a colour record.
    INT fColour = lpActiveContext != nullptr && lpActiveContext->nBytesPerPixel != 1;
    EnableControl(hDlg, IDC_UNLOCK, fColour);
    EnableControl(hDlg, IDC_LOCK, fColour);
}

static void ThresholdSliderMoved(HWND hDlg, INT idSlider)
{
    // Only the slider the user works has the focus; the ones the panel moves
    // itself report too and are ignored.
    if (GetDlgItem(hDlg, idSlider) != GetFocus()) return;
    INT nValue = (INT)LOWORD(SliderGetPos(hDlg, idSlider));
    INT fAll = fLocked == 1;
    SyncThresholdSliders(hDlg, fAll || idSlider == IDC_SLIDER_RED_CYAN, fAll || idSlider == IDC_SLIDER_GREEN_MAGENTA,
                         fAll || idSlider == IDC_SLIDER_BLUE_YELLOW, nValue);
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
    case WM_USER: InitThresholdPanel(hDlg); return 1;
    case WM_COMMAND:
        switch ((INT)wParam) {
        case IDC_SLIDER_RED_CYAN:
        case IDC_SLIDER_GREEN_MAGENTA:
        case IDC_SLIDER_BLUE_YELLOW: ThresholdSliderMoved(hDlg, (INT)wParam); break;
        case IDC_UNLOCK:
        case IDC_LOCK:
            if (HIWORD(lParam) == 0) {
                CheckRadioButton(hDlg, IDC_UNLOCK, IDC_LOCK, (INT)wParam);
                fLocked = (INT)wParam - IDC_UNLOCK;
            }
            break;
        default: FxCommonPanelMessage(hDlg, uMsg, wParam, lParam); break;
        }
        return 0;
    default: return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
    }
}
