// The host window that receives a plug-in's settings panel.
#pragma once

#include "platform/win16/win16.h"

namespace fx {

class HostWindow {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // The panel a plug-in built inside this window, or 0.
    HWND panel() const;

private:
    HWND hwnd_;
};

}  // namespace fx
