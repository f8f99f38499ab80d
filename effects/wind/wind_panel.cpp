// The Wind settings panel: the method (Wind, Blast, Stagger) and the
// direction (left, right), each a group of buttons of which one is checked.
#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_settings.h"
#include "framework/panel/panel_support.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"

static void InitWindPanel(HWND hDlg)
{
    // Every panel reseeds, so each activation draws its own streaks.
    SeedRandomFromTime();
    nWindDirection = IDC_DIRECTION_LEFT;
    CheckRadioButton(hDlg, IDC_DIRECTION_LEFT, IDC_DIRECTION_RIGHT, IDC_DIRECTION_LEFT);
    nWindMethod = IDC_METHOD_WIND;
    CheckRadioButton(hDlg, IDC_METHOD_WIND, IDC_METHOD_STAGGER, IDC_METHOD_WIND);
}

BOOL DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: InitWindPanel(hDlg); return 1;
    case WM_COMMAND:
        switch ((INT)wParam) {
        case IDC_METHOD_WIND:
        case IDC_METHOD_BLAST:
        case IDC_METHOD_STAGGER:
            // The method buttons act on any notification.
            nWindMethod = (INT)wParam;
            CheckRadioButton(hDlg, IDC_METHOD_WIND, IDC_METHOD_STAGGER, nWindMethod);
            return 1;
        case IDC_DIRECTION_LEFT:
        case IDC_DIRECTION_RIGHT:
            // The direction buttons only on a click.
            if (HIWORD(lParam) == 0) {
                nWindDirection = (INT)wParam;
                CheckRadioButton(hDlg, IDC_DIRECTION_LEFT, IDC_DIRECTION_RIGHT, nWindDirection);
            }
            return 1;
        case ID_HELP: FxCommonPanelMessage(hDlg, uMsg, wParam, lParam); return 1;
        default: return 0;
        }
    default: return FxCommonPanelMessage(hDlg, uMsg, wParam, lParam);
    }
}
