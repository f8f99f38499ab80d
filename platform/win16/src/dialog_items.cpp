// The dialog-item calls: a dialog's items are its direct children, found by id.
#include <map>
#include <string>

#include "platform/win16/src/world.h"

using namespace win16::detail;

HWND GetDlgItem(HWND hwndDlg, INT idDlgItem)
{
    World& w = world();
    Window* dlg = w.window(hwndDlg);
    if (dlg == nullptr) return 0;
    // Ids are matched as 16-bit words, so -1 looks for 0xFFFF. When several children share an id,
    // the first in the list wins.
    const WORD id = static_cast<WORD>(idDlgItem);
    for (HWND child : dlg->children)
        if (Window* c = w.window(child); c != nullptr && c->id == id) return child;
    return 0;
}

INT GetDlgItemText(HWND hwndDlg, INT idDlgItem, LPSTR lpsz, INT cbMax)
{
    if (lpsz == nullptr || cbMax < 1) return 0;
    // Emptied first, so the caller gets a terminated string even when the item does not exist. A
    // null or zero-length buffer is not written to at all.
    lpsz[0] = '\0';
    HWND item = GetDlgItem(hwndDlg, idDlgItem);
    return item ? GetWindowText(item, lpsz, cbMax) : 0;
}

void SetDlgItemText(HWND hwndDlg, INT idDlgItem, LPCSTR lpsz)
{
    if (HWND item = GetDlgItem(hwndDlg, idDlgItem)) SetWindowText(item, lpsz);
}

void SetDlgItemInt(HWND hwndDlg, INT idDlgItem, UINT uValue, BOOL fSigned)
{
    // The flag decides how the same 16 bits read: 65535 is written as "-1" when signed and as
    // "65535" when not.
    const std::string text = fSigned ? std::to_string(static_cast<int16_t>(uValue)) : std::to_string(uValue);
    SetDlgItemText(hwndDlg, idDlgItem, text.c_str());
}

LRESULT SendDlgItemMessage(HWND hwndDlg, INT idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(hwndDlg, idDlgItem);
    // A missing item answers 0, which the caller cannot tell from a control that answers 0.
    return item ? SendMessage(item, uMsg, wParam, lParam) : 0;
}

void CheckRadioButton(HWND hwndDlg, INT idFirstButton, INT idLastButton, INT idCheckButton)
{
    World& w = world();
    Window* dlg = w.window(hwndDlg);
    if (dlg == nullptr) return;
    // The first child of each id in the range, in id order (what GetDlgItem finds).
    const int first = std::min<int>(idFirstButton, idLastButton);
    // The two ends may come in either order.
    const int last = std::max<int>(idFirstButton, idLastButton);
    std::map<int, HWND> buttons;
    for (HWND child : dlg->children) {
        Window* c = w.window(child);
        if (c == nullptr) continue;
        const int id = static_cast<INT>(c->id);  // ids compare as the INT the caller passes
        // `emplace` keeps the entry already there, so a later child with a repeated id gets no
        // message.
        if (id >= first && id <= last) buttons.emplace(id, child);
    }
    // The buttons were collected beforehand, so a window procedure that changes the dialog's
    // children does not disturb this loop. A check id outside the range unchecks the whole group.
    for (const auto& [id, button] : buttons)
        SendMessage(button, BM_SETCHECK, id == idCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
}

UINT IsDlgButtonChecked(HWND hwndDlg, INT idButton)
{
    // A missing button counts as unchecked, since the answer is then 0.
    return static_cast<UINT>(SendDlgItemMessage(hwndDlg, idButton, BM_GETCHECK, 0, 0));
}
