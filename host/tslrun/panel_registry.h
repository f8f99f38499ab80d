// What TSLRUN keeps for every panel it built, until ordinal 15 releases it:
// the parsed template, the window made for each item (0 for layout boxes,
// which have no window) and each item's rectangle.
#pragma once

#include <vector>

#include "host/tslrun/panel_template.h"
#include "platform/win16/win16.h"

namespace tsl {

struct PanelRecord {
    PanelTemplate tpl;
    std::vector<HWND> windows;  // parallel to tpl.items
    std::vector<RECT> rects;    // parallel to tpl.items, in the panel's client coordinates
};

// The record of a panel that TSLRUN built and has not released; nullptr otherwise.
const PanelRecord* findPanel(HWND panel);

}  // namespace tsl
