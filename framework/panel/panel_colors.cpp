// Control colours: window-text on white for message boxes, edit fields and
// list boxes, on light grey for buttons, the panel and static texts.
#include "framework/panel/panel_support.h"

static HBRUSH StockBrushForCode(INT nCode)
{
    switch (nCode - 1) {
    case COLOR_WINDOWFRAME: return (HBRUSH)GetStockObject(BLACK_BRUSH);
    case COLOR_BTNFACE: return (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    case COLOR_BTNSHADOW: return (HBRUSH)GetStockObject(DKGRAY_BRUSH);
    default: return (HBRUSH)GetStockObject(WHITE_BRUSH);
    }
}

HBRUSH PanelCtlColor(HDC hdc, HWND hwndPanel, HWND hwndControl, INT nType)
{
    if (nType == CTLCOLOR_LISTBOX && TestControlStyle(hwndControl, WS_DISABLED))
        SetTextColor(hdc, GetSysColor(COLOR_BTNFACE));
    else
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));

    INT nCode;
    switch (nType) {
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX: nCode = COLOR_WINDOW + 1; break;
    case CTLCOLOR_BTN:
    case CTLCOLOR_DLG:
    case CTLCOLOR_STATIC: nCode = COLOR_BTNFACE + 1; break;
    default: nCode = 0; break;
    }
    if (nCode == 0) {
        nCode = (INT)GetClassWord(hwndPanel, GCW_HBRBACKGROUND);
        if (nCode == 0) nCode = COLOR_WINDOW + 1;
    }

    // Codes 1..21 are system colour indices plus 1; anything else is a real brush.
    HBRUSH hbr = (nCode >= 1 && nCode <= 21) ? StockBrushForCode(nCode) : (HBRUSH)nCode;

    LOGBRUSH lb;
    if (hbr != 0 && GetObject(hbr, sizeof(LOGBRUSH), &lb) == sizeof(LOGBRUSH))
        SetBkColor(hdc, lb.lbColor);
    else
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return hbr;
}
