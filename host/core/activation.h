// One activation of a plug-in: _FXSTART with a record, any number of
// _FXPROCESS calls, and _FXEND when the object goes. The record given to
// _FXSTART must outlive the activation: the plug-in keeps calling its services.
#pragma once

#include "host/core/host_window.h"
#include "host/core/plugin.h"

namespace fx {

class Activation {
public:
    Activation(const Plugin& plugin, const HostWindow& window, FxContext& startRecord);
    ~Activation();
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    // Whether _FXSTART answered 1 (a panel exists).
    bool started() const { return started_; }
    HWND panel() const { return window_.panel(); }
    INT process(FxContext& record) const { return plugin_.process(&record); }

private:
    const Plugin& plugin_;
    const HostWindow& window_;
    FxContext& startRecord_;
    bool started_;
};

}  // namespace fx
