/*
 * Registers a window class once and owns one window of it per object; the panel is looked up among
 * its children on each request.
 */
#include "host/core/host_window.h"

#include <stdexcept>

#include "platform/win16/host_api.h"

namespace fx {
namespace {

constexpr const char* kClassName = "FxHostWindow";

void registerHostClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // Win16 takes a system colour index plus one as a brush handle.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClass(&wc)) throw std::runtime_error("cannot register the host window class");
    // Set only after success, so the next window tries a failed registration again.
    registered = true;
}

}  // namespace

HostWindow::HostWindow()
{
    registerHostClass();
    hwnd_ = CreateWindow(kClassName, "fx", WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    if (hwnd_ == 0) throw std::runtime_error("cannot create the host window");
}

HostWindow::~HostWindow()
{
    DestroyWindow(hwnd_);
}

HWND HostWindow::panel() const
{
    auto children = win16::childWindows(hwnd_);
    return children.empty() ? 0 : children.back();
}

}  // namespace fx
