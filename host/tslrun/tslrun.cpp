// Ordinal 8 builds a panel from a plug-in's template; ordinal 15 releases it.
#include "host/tslrun/tslrun.h"

#include <map>
#include <span>

#include "host/tslrun/control_classes.h"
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

    PanelRecord record{std::move(*tpl), {}};
    record.windows.assign(record.tpl.items.size(), 0);
    const TemplateItem& root = record.tpl.items[0];
    HWND panel = CreateWindow(windowClassName(root.classCode), root.text.c_str(), root.style | WS_CHILD,
                              lprcClient->left, lprcClient->top, lprcClient->right - lprcClient->left,
                              lprcClient->bottom - lprcClient->top, hwndParent, root.id, hInstance, nullptr);
    if (panel == 0) return 0;
    record.windows[0] = panel;

    for (std::size_t i = 1; i < record.tpl.items.size(); ++i) {
        const TemplateItem& item = record.tpl.items[i];
        if (!hasWindow(item)) continue;
        HWND control = CreateWindow(windowClassName(item.classCode), item.text.c_str(), item.style | WS_CHILD, 0,
                                    0, 0, 0, panel, item.id, hInstance, nullptr);
        if (control == 0) {
            DestroyWindow(panel);
            return 0;
        }
        record.windows[i] = control;
    }

    HWND focus = firstTabStop(record);
    panels().emplace(panel, std::move(record));
    win16::setDialogProc(panel, lpfnDlgProc);
    SendMessage(panel, WM_INITDIALOG, focus, static_cast<LPARAM>(dwReserved));
    return panel;
}

void TslReleasePanel(HWND hwndPanel) { panels().erase(hwndPanel); }
