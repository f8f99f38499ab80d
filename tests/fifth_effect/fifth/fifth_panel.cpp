// The Fifth settings panel: the amount slider and its percentage read-out.
#include "effects/fifth/fifth_ids.h"
#include "effects/fifth/fifth_settings.h"
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"

// Both controls are drawn from nFifthAmount, so callers store the new amount first.
static void ShowFifthAmount(HWND hDlg)
{
    SliderSetPos(hDlg, ID_AMOUNT, nFifthAmount);
    SetControlIntText(hDlg, ID_AMOUNT_TEXT, nFifthAmount, "%");
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        // Opening the panel again discards the amount chosen earlier and starts from 100.
        nFifthAmount = FIFTH_AMOUNT_DEFAULT;
        ShowFifthAmount(hDlg);
        return 1;
    case WM_COMMAND:
        if (wParam != ID_AMOUNT) return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
        // The position is read back from the slider, not taken from the message, and only its low
        // 16 bits are kept.
        nFifthAmount = (INT)LOWORD(SliderGetPos(hDlg, ID_AMOUNT));
        ShowFifthAmount(hDlg);
        return 1;
    default: return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
    }
}
