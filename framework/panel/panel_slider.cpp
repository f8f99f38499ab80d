// The three messages of the host's slider control.
#include "framework/panel/panel_support.h"

// Each call becomes a message to the slider with that id. The range is sent before the position,
// so the position is set against the new range.
LONG SliderSetRangeAndPos(HWND hwndPanel, INT id, LONG lRange, INT nPos)
{
    SendDlgItemMessage(hwndPanel, id, SLM_SETRANGE, 0, lRange);
    return SliderSetPos(hwndPanel, id, nPos);
}

LONG SliderSetPos(HWND hwndPanel, INT id, INT nPos)
{
    return SendDlgItemMessage(hwndPanel, id, SLM_SETPOS, (WPARAM)nPos, 0);
}

LONG SliderGetPos(HWND hwndPanel, INT id, ...)
{
    return SendDlgItemMessage(hwndPanel, id, SLM_GETPOS, 0, 0);
}
