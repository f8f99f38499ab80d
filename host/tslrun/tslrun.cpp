// Ordinal 8 builds a panel from a plug-in's template; ordinal 15 releases it.
#include "platform/tslrun/tslrun.h"

#include <algorithm>
#include <map>
#include <span>

#include "host/tslrun/control_classes.h"
#include "host/tslrun/panel_layout.h"
#include "host/tslrun/panel_registry.h"
#include "platform/win16/host_api.h"

namespace tsl {
namespace {

std::map<HWND, PanelRecord>& panels()
{
    static std::map<HWND, PanelRecord> records;
    return records;
}

// The template's bytes, copied so the record outlives the locked resource.
std::optional<PanelTemplate> loadTemplate(HINSTANCE instance, LPCSTR name)
{
    HRSRC info = FindResource(instance, name, MAKEINTRESOURCE(256));
    if (info == 0) return std::nullopt;
    HGLOBAL handle = LoadResource(instance, info);
    if (handle == 0) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(handle));
    std::optional<PanelTemplate> tpl;
    if (bytes != nullptr) tpl = parsePanelTemplate(std::span(bytes, SizeofResource(instance, info)));
    GlobalUnlock(handle);
    FreeResource(handle);
    return tpl;
}

// Layout boxes (groups of class 0) have no window of their own.
bool hasWindow(const TemplateItem& item)
{
    return !(item.kind == ItemKind::Group && item.classCode == ClassCode::None);
}

HWND firstTabStop(const PanelRecord& record)
{
    for (std::size_t i = 1; i < record.windows.size(); ++i)
        if (record.windows[i] != 0 && (record.tpl.items[i].style & WS_TABSTOP) != 0) return record.windows[i];
    return 0;
}

}  // namespace

void panelDestroyed(HWND panel)
{
    panels().erase(panel);
}

const PanelRecord* findPanel(HWND panel)
{
    auto it = panels().find(panel);
    return it == panels().end() ? nullptr : &it->second;
}

}  // namespace tsl

using namespace tsl;

HWND TslCreatePanel(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, const RECT* lprcClient,
                    DLGPROC lpfnDlgProc, DWORD dwReserved)
{
    if (!IsWindow(hwndParent) || lprcClient == nullptr || lpfnDlgProc == nullptr) return 0;
    auto tpl = loadTemplate(hInstance, lpszTemplate);
    if (!tpl) return 0;
    registerControlClasses();

    const int width = std::max(0, lprcClient->right - lprcClient->left);
    const int height = std::max(0, lprcClient->bottom - lprcClient->top);
    PanelRecord record{std::move(*tpl), {}, {}};
    record.windows.assign(record.tpl.items.size(), 0);
    record.rects = layoutPanel(record.tpl, width, height);
    const TemplateItem& root = record.tpl.items[0];
    HWND panel =
        CreateWindow(windowClassName(root.classCode), root.text.c_str(), root.style | WS_CHILD, lprcClient->left,
                     lprcClient->top, width, height, hwndParent, root.id, hInstance, nullptr);
    if (panel == 0) return 0;
    record.windows[0] = panel;

    // Every control is a direct child of the panel, so the dialog-item calls
    // find it by id; a control that cannot be made or set up takes the whole
    // panel with it (destroying the panel destroys the controls made so far).
    for (std::size_t i = 1; i < record.tpl.items.size(); ++i) {
        const TemplateItem& item = record.tpl.items[i];
        if (!hasWindow(item)) continue;
        const RECT& r = record.rects[i];
        HWND control = CreateWindow(windowClassName(item.classCode), item.text.c_str(), item.style | WS_CHILD, r.left,
                                    r.top, r.right - r.left, r.bottom - r.top, panel, item.id, hInstance, nullptr);
        if (control == 0 || !initControl(control, item, hInstance)) {
            DestroyWindow(panel);
            return 0;
        }
        record.windows[i] = control;
    }

    HWND focus = firstTabStop(record);
    panels().insert_or_assign(panel, std::move(record));
    win16::setDialogProc(panel, lpfnDlgProc);
    SendMessage(panel, WM_INITDIALOG, focus, static_cast<LPARAM>(dwReserved));
    // The dialog procedure may have destroyed its own panel.
    return IsWindow(panel) ? panel : 0;
}

void TslReleasePanel(HWND hwndPanel)
{
    panels().erase(hwndPanel);
}
