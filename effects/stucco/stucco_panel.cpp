// The Stucco settings panel: eight light-direction buttons around a light
// bulb, and the Brightness, Crack Spacing and Crack Depth sliders, each with
// its read-out.
#include "effects/stucco/stucco_ids.h"
#include "effects/stucco/stucco_settings.h"
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"

static void SetStuccoSlider(HWND hDlg, INT idSlider, INT* lpnSetting, INT nValue)
{
    *lpnSetting = nValue;
    SetDlgItemInt(hDlg, idSlider + 1, (UINT)nValue, 0);
    SliderSetPos(hDlg, idSlider, nValue);
}

static void InitStuccoPanel(HWND hDlg)
{
    // The cracks of every pass in this activation draw from this sequence.
    SeedRandomFromTime();
    SetStuccoSlider(hDlg, ID_CRACK_SPACING, &nCrackSpacing, CRACK_SPACING_DEFAULT);
    SetStuccoSlider(hDlg, ID_CRACK_DEPTH, &nCrackDepth, CRACK_DEPTH_DEFAULT);
    SetStuccoSlider(hDlg, ID_BRIGHTNESS, &nStuccoBrightness, BRIGHTNESS_DEFAULT);
    idLightDirection = LIGHT_DIRECTION_DEFAULT;
    CheckRadioButton(hDlg, ID_LIGHT_TOP_LEFT, ID_LIGHT_BOTTOM_RIGHT, LIGHT_DIRECTION_DEFAULT);
}

static void StuccoCommand(HWND hDlg, INT id, WORD wNotification, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case ID_LIGHT_TOP_LEFT:
    case ID_LIGHT_TOP:
    case ID_LIGHT_TOP_RIGHT:
    case ID_LIGHT_LEFT:
    case ID_LIGHT_RIGHT:
    case ID_LIGHT_BOTTOM_LEFT:
    case ID_LIGHT_BOTTOM:
    case ID_LIGHT_BOTTOM_RIGHT:
        if (wNotification == 0) {
            idLightDirection = id;
            CheckRadioButton(hDlg, ID_LIGHT_TOP_LEFT, ID_LIGHT_BOTTOM_RIGHT, id);
        }
        break;
    // Any notification of a slider: take its position and put it back.
    case ID_CRACK_SPACING: SetStuccoSlider(hDlg, id, &nCrackSpacing, (INT)LOWORD(SliderGetPos(hDlg, id))); break;
    case ID_CRACK_DEPTH: SetStuccoSlider(hDlg, id, &nCrackDepth, (INT)LOWORD(SliderGetPos(hDlg, id))); break;
    case ID_BRIGHTNESS: SetStuccoSlider(hDlg, id, &nStuccoBrightness, (INT)LOWORD(SliderGetPos(hDlg, id))); break;
    case ID_HELP: FxCommonPanelMessage(hDlg, WM_COMMAND, wParam, lParam); break;
    default: break;  // the light bulb and the read-outs
    }
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: InitStuccoPanel(hDlg); return 1;
    case WM_COMMAND: StuccoCommand(hDlg, (INT)wParam, HIWORD(lParam), wParam, lParam); return 1;
    // Control colours and the help cursor; everything else, WM_USER
    // included, is not handled (0).
    default: return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
    }
}
